// Draws the bundle icons into icons/: the product emblem in mint green inside a rounded
// square on a transparent background, as PNGs at 32, 128 and 256 pixels, and the .ico and
// .icns containers (both hold PNG images); and the sizes a Linux desktop's icon theme looks
// for besides those (16, 48, 64 and 512 pixels), which the install puts in hicolor.
//
//   vesk-make-icons ICONS_DIR

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The emblem's outline in the logo's 512-unit drawing, whose frame spans 96..416 by 84..404.
const std::vector<std::vector<std::pair<double, double>>> kGlyph = {
    {{118, 350}, {118, 164}, {164, 122}, {242, 122}, {154, 210}, {154, 350}},
    {{180, 350}, {180, 192}, {226, 238}, {226, 350}},
    {{248, 140}, {296, 140}, {392, 236}, {392, 350}, {346, 350}, {346, 254}},
    {{240, 238}, {304, 302}, {304, 350}, {206, 252}},
};

// Cairo joins each arc to the end of the one before with a straight line, so four quarter-circles
// make the whole outline. With y pointing down, rising angles run clockwise from the top right
// corner.
void rounded_square(cairo_t* cr, double x, double y, double side, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + side - radius, y + radius, radius, -std::numbers::pi / 2, 0);
  cairo_arc(cr, x + side - radius, y + side - radius, radius, 0, std::numbers::pi / 2);
  cairo_arc(cr, x + radius, y + side - radius, radius, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, x + radius, y + radius, radius, std::numbers::pi, 3 * std::numbers::pi / 2);
  cairo_close_path(cr);
}

// Cairo may hand over the PNG in several pieces, so each call adds to the end of the Bytes passed
// as closure.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<Bytes*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

Bytes draw(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  double s = size;
  // The margin leaves room for the outer half of the border stroke: at 32 pixels it is 1, while
  // the stroke is about 1.14 wide and reaches 0.57 outward.
  double inset = s / 32.0;
  double side = s - 2 * inset;

  rounded_square(cr, inset, inset, side, side * 0.22);
  cairo_set_source_rgba(cr, 0.055, 0.094, 0.075, 1.0);  // deep green-black
  // Keeps the path so that the stroke below can trace the same outline; the stroke then clears it,
  // and the glyph starts from an empty path.
  cairo_fill_preserve(cr);
  // The floor of one pixel matters at 16, where s / 28 would give only about 0.57.
  cairo_set_line_width(cr, std::max(1.0, s / 28.0));
  cairo_set_source_rgba(cr, 0.404, 1.0, 0.576, 1.0);  // mint #67FF93
  cairo_stroke(cr);

  // The glyph fills the middle of the square.
  double box = side * 0.66;
  double ox = (s - box) / 2, oy = (s - box) / 2;
  // The width, 392 - 118 = 274, sets the scale because it exceeds the height, 350 - 122 = 228.
  double scale = box / 274.0;  // glyph spans x 118..392 and y 122..350
  cairo_pattern_t* mint = cairo_pattern_create_linear(ox, oy, ox + box, oy + box);
  cairo_pattern_add_color_stop_rgb(mint, 0, 0.549, 1.0, 0.604);    // #8CFF9A
  cairo_pattern_add_color_stop_rgb(mint, 1, 0.286, 0.969, 0.494);  // #49F77E
  for (const auto& shape : kGlyph) {
    bool first = true;
    for (auto [x, y] : shape) {
      // The last term centres the shorter height in the box: at size 256 the box is 158.4 and the
      // glyph about 131.8 high, so it moves down about 13.3 pixels.
      double px = ox + (x - 118) * scale, py = oy + (y - 122) * scale + (box - 228 * scale) / 2;
      if (first)
        cairo_move_to(cr, px, py);
      else
        cairo_line_to(cr, px, py);
      first = false;
    }
    cairo_close_path(cr);
  }
  // All the shapes are subpaths of one path, so a single fill runs one gradient across the whole
  // emblem.
  cairo_set_source(cr, mint);
  cairo_fill(cr);
  cairo_pattern_destroy(mint);

  Bytes png;
  // The stream is written in full before this call returns, so pointing the callback at a local is
  // fine.
  cairo_surface_write_to_png_stream(surface, append, &png);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return png;
}

// Writes the low n bytes of v, least significant first: 1 with n = 2 becomes 01 00.
void put_le(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_be(Bytes& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Lays out a 6-byte header, a 16-byte directory entry per image, then the PNG data.
Bytes ico(const std::vector<std::pair<int, Bytes>>& images) {
  Bytes out;
  put_le(out, 0, 2);
  put_le(out, 1, 2);
  put_le(out, images.size(), 2);
  // Image data starts right after the directory: four images give 6 + 64 = 70. Each entry then
  // advances the offset by its PNG's length.
  std::uint32_t offset = 6 + 16 * images.size();
  for (const auto& [size, png] : images) {
    // Width and height are one byte each, and the format reads 0 as 256.
    out.push_back(size >= 256 ? 0 : size);
    out.push_back(size >= 256 ? 0 : size);
    out.push_back(0);
    out.push_back(0);
    // One colour plane, then 32 bits per pixel.
    put_le(out, 1, 2);
    put_le(out, 32, 2);
    put_le(out, png.size(), 4);
    put_le(out, offset, 4);
    offset += png.size();
  }
  // Must keep the directory's order, since the offsets were summed in it.
  for (const auto& [size, png] : images) out.insert(out.end(), png.begin(), png.end());
  return out;
}

// Each type must be exactly four characters, because it is copied unpadded into the chunk header.
Bytes icns(const std::vector<std::pair<std::string, Bytes>>& images) {
  Bytes body;
  for (const auto& [type, png] : images) {
    body.insert(body.end(), type.begin(), type.end());
    // A chunk's length counts its own 8-byte header, so a 1000-byte PNG is recorded as 1008.
    put_be(body, png.size() + 8);
    body.insert(body.end(), png.begin(), png.end());
  }
  Bytes out{'i', 'c', 'n', 's'};
  put_be(out, body.size() + 8);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void write(const std::filesystem::path& path, const Bytes& bytes) {
  // The temporary stream is flushed and closed at the end of this statement.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vesk-make-icons ICONS_DIR\n");
    return 2;
  }
  std::filesystem::path dir = argv[1];
  // Opening a file does not create its folder, so this comes before the writes; an existing
  // directory is fine.
  std::filesystem::create_directories(dir);
  // Each size is drawn from the outline rather than resampled, and once only, as the containers
  // reuse the same bytes.
  auto p16 = draw(16), p32 = draw(32), p48 = draw(48), p64 = draw(64), p128 = draw(128),
       p256 = draw(256), p512 = draw(512);
  write(dir / "32x32.png", p32);
  write(dir / "128x128.png", p128);
  write(dir / "128x128@2x.png", p256);
  write(dir / "16x16.png", p16);
  write(dir / "48x48.png", p48);
  write(dir / "64x64.png", p64);
  write(dir / "512x512.png", p512);
  write(dir / "icon.ico", ico({{16, p16}, {32, p32}, {48, p48}, {256, p256}}));
  // The 256 and 512 images appear twice: ic13 and ic14 are the double-density forms of 128 and
  // 256.
  write(dir / "icon.icns", icns({{"icp4", p16},
                                 {"icp5", p32},
                                 {"icp6", p64},
                                 {"ic07", p128},
                                 {"ic08", p256},
                                 {"ic09", p512},
                                 {"ic13", p256},
                                 {"ic14", p512}}));
  return 0;
}
