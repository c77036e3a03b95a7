// Resizes the top-level windows of one process that bear a title, as a person does by
// dragging a window's corner: `vesk-resize-window TITLE PID WIDTH HEIGHT`. The whole-app tests
// run under a bare X server, with no window manager to ask, and share it: other tests' windows
// have the same title and come and go while the tree is walked. Exits 0 when at least one
// window took the size, 1 when none of that process has that title, 2 on bad arguments or no
// display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A window that another test closed mid-walk answers BadWindow; it is simply not ours.
int ignore_error(Display*, XErrorEvent*) {
  return 0;
}

long window_pid(Display* display, Window window) {
  static const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return -1;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 1)
      pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

int resize_titled(Display* display, Window window, const char* title, long pid, int width,
                  int height) {
  int resized = 0;
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    if (std::strcmp(name, title) == 0 && window_pid(display, window) == pid) {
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
      resized += resize_titled(display, children[i], title, pid, width, height);
    if (children) XFree(children);
  }
  return resized;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: vesk-resize-window TITLE PID WIDTH HEIGHT\n");
    return 2;
  }
  long pid = std::atol(argv[2]);
  int width = std::atoi(argv[3]);
  int height = std::atoi(argv[4]);
  Display* display = XOpenDisplay(nullptr);
  if (!display || pid <= 0 || width <= 0 || height <= 0) {
    std::fprintf(stderr, "vesk-resize-window: %s\n", display ? "bad arguments" : "no display");
    return 2;
  }
  XSetErrorHandler(ignore_error);
  int resized = resize_titled(display, DefaultRootWindow(display), argv[1], pid, width, height);
  XSync(display, False);
  XCloseDisplay(display);
  return resized > 0 ? 0 : 1;
}
