// Resizes the top-level windows of the display that bear a title, as a person does by
// dragging a window's corner: `vesk-resize-window TITLE WIDTH HEIGHT`. The whole-app tests run
// under a bare X server, with no window manager to ask. Exits 0 when at least one window took
// the size, 1 when none has that title, 2 on bad arguments or no display.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int resize_titled(Display* display, Window window, const char* title, int width, int height) {
  int resized = 0;
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    if (std::strcmp(name, title) == 0) {
      XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
      resized = 1;
    }
    XFree(name);
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i)
      resized += resize_titled(display, children[i], title, width, height);
    if (children) XFree(children);
  }
  return resized;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vesk-resize-window TITLE WIDTH HEIGHT\n");
    return 2;
  }
  int width = std::atoi(argv[2]);
  int height = std::atoi(argv[3]);
  Display* display = XOpenDisplay(nullptr);
  if (!display || width <= 0 || height <= 0) {
    std::fprintf(stderr, "vesk-resize-window: %s\n", display ? "bad size" : "no display");
    return 2;
  }
  int resized = resize_titled(display, DefaultRootWindow(display), argv[1], width, height);
  XSync(display, False);
  XCloseDisplay(display);
  return resized > 0 ? 0 : 1;
}
