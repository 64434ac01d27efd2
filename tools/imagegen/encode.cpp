/*
 * Turns finished pixel arrays into the little-endian byte layouts of Windows bitmaps, icon and
 * cursor images and their group records. Each builder appends to one byte vector in stored order:
 * headers, then any colour table, then rows from the bottom up, padded to whole 32-bit words.
 * Pixel and opacity arrays come in top-down, row by row, with width times height elements. An icon
 * or cursor image has to be built before its group record, which carries the image's size in
 * bytes.
 */
#include "tools/imagegen/encode.h"

namespace imagegen {
namespace {

// Low byte first whatever the host's byte order; bits above the sixteenth are dropped, so a
// negative int cast by the caller keeps its two's complement form.
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutInfoHeader(Bytes& out, int width, int height, int bits, std::uint32_t imageBytes, std::uint32_t colours) {
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));  // positive: rows run bottom-up
  Put16(out, 1);                                   // planes
  Put16(out, static_cast<std::uint32_t>(bits));
  Put32(out, 0);  // uncompressed
  Put32(out, imageBytes);
  Put32(out, 0);  // no resolution recorded
  Put32(out, 0);
  Put32(out, colours);
  Put32(out, 0);  // all colours important
}

// Both sizes are counted from the info header on, and the 14 bytes of this header are added here.
// For an 8-bit bitmap the pixels start at 14 + 40 + 1024 = 1078.
void PutFileHeader(Bytes& out, std::uint32_t dataBytes, std::uint32_t pixelOffset) {
  out.push_back('B');
  out.push_back('M');
  Put32(out, 14 + dataBytes);
  Put32(out, 0);
  Put32(out, 14 + pixelOffset);
}

// Bytes per row, rounded up to a multiple of four. Five pixels at 24 bits are 120 bits: (120 + 31)
// / 32 = 4 words, so 16 bytes.
int Stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

}  // namespace

const Palette& StandardPalette() {
  static const Palette palette = [] {
    Palette p{};
    const Rgb classic[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                             {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                             {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                             {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) p[i] = classic[i];
    // Blue changes fastest and red slowest. For i = 200 the steps are 5, 3 and 2, so entry 216 is
    // (255, 153, 102). Entry 201 repeats the magenta of entry 13, which is why NearestIndex skips
    // by colour and not by index.
    for (int i = 0; i < 216; ++i)
      p[16 + i] = {static_cast<std::uint8_t>(51 * (i / 36)), static_cast<std::uint8_t>(51 * (i / 6 % 6)),
                   static_cast<std::uint8_t>(51 * (i % 6))};
    for (int i = 0; i < 24; ++i) {
      const auto v = static_cast<std::uint8_t>(8 + 10 * i);
      p[232 + i] = {v, v, v};
    }
    return p;
  }();
  return palette;
}

const Palette& GreyPalette() {
  static const Palette palette = [] {
    Palette p{};
    for (int i = 0; i < 256; ++i)
      p[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)};
    return p;
  }();
  return palette;
}

const std::array<Rgb, 16>& IconColours() {
  static const std::array<Rgb, 16> colours = [] {
    std::array<Rgb, 16> c{};
    for (int i = 0; i < 16; ++i) c[i] = StandardPalette()[i];
    return c;
  }();
  return colours;
}

// Ties go to the lowest index because the comparison is strict: grey 128 gives 8, not its twin at
// 244. The table needs at least one entry that isn't magenta, or the -1 ends up as 255.
std::uint8_t NearestIndex(const Rgb* colours, int count, Rgb c) {
  int best = -1;
  long bestDistance = 0;
  for (int i = 0; i < count; ++i) {
    if (colours[i] == kMagenta) continue;
    const long dr = colours[i].r - c.r, dg = colours[i].g - c.g, db = colours[i].b - c.b;
    const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (best < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return static_cast<std::uint8_t>(best);
}

Bytes Bitmap8File(int width, int height, const std::vector<Rgb>& pixels, const std::vector<bool>& opaque,
                  const Palette& palette, int trailer) {
  const int stride = Stride(width, 8);
  const std::uint32_t image = static_cast<std::uint32_t>(stride) * height;
  Bytes out;
  // The trailer counts towards the file size but not towards the image size in the info header.
  PutFileHeader(out, 40 + 1024 + image + trailer, 40 + 1024);
  PutInfoHeader(out, width, height, 8, image, 256);
  for (const Rgb& c : palette) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      out.push_back(opaque[at] ? NearestIndex(palette.data(), 256, pixels[at]) : kMagentaIndex);
    }
    out.insert(out.end(), stride - width, 0);
  }
  out.insert(out.end(), trailer, 0);
  return out;
}

Bytes Bitmap24File(int width, int height, const std::vector<Rgb>& pixels, int trailer) {
  const int stride = Stride(width, 24);
  const std::uint32_t image = static_cast<std::uint32_t>(stride) * height;
  Bytes out;
  PutFileHeader(out, 40 + image + trailer, 40);
  PutInfoHeader(out, width, height, 24, image, 0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const Rgb& c = pixels[static_cast<std::size_t>(y) * width + x];
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    // Padding is what the stride leaves over: 16 - 15 = 1 byte for a width of five.
    out.insert(out.end(), stride - width * 3, 0);
  }
  out.insert(out.end(), trailer, 0);
  return out;
}

// No file header here, as the resource holds the bare image. A 32 x 32 icon takes 40 + 64 + 32 *
// (16 + 4) = 744 bytes.
Bytes IconImage(int width, int height, const std::vector<Rgb>& pixels, const std::vector<bool>& opaque) {
  const int colourStride = Stride(width, 4), maskStride = Stride(width, 1);
  Bytes out;
  // The height counts the colour image and the mask together.
  PutInfoHeader(out, width, 2 * height, 4, static_cast<std::uint32_t>((colourStride + maskStride) * height), 0);
  for (const Rgb& c : IconColours()) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {
    Bytes row(colourStride, 0);
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      // A masked pixel keeps colour 0 (black), so that it shows the screen unchanged.
      const std::uint8_t index = opaque[at] ? NearestIndex(IconColours().data(), 16, pixels[at]) : 0;
      // Two pixels share a byte, the left one in the high half: indices 9 and 15 give 0x9F.
      row[x / 2] |= x % 2 ? index : index << 4;
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = height - 1; y >= 0; --y) {
    // A set bit means transparent, and the leftmost pixel is the top bit: x = 10 sets 0x20 in byte
    // 1.
    Bytes row(maskStride, 0);
    for (int x = 0; x < width; ++x)
      if (!opaque[static_cast<std::size_t>(y) * width + x]) row[x / 8] |= 0x80 >> (x % 8);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

Bytes CursorImage(int width, int height, const std::vector<Rgb>& pixels, const std::vector<bool>& opaque, int hotX,
                  int hotY) {
  Bytes out;
  Put16(out, static_cast<std::uint32_t>(hotX));
  Put16(out, static_cast<std::uint32_t>(hotY));
  const Bytes image = IconImage(width, height, pixels, opaque);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

// The width and height fields are one byte each, so 256 is stored as 0, which the icon format
// reads as 256.
Bytes IconGroup(int width, int height, std::uint32_t imageBytes, std::uint16_t imageId) {
  Bytes out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icons
  Put16(out, 1);  // one entry
  out.push_back(static_cast<std::uint8_t>(width));
  out.push_back(static_cast<std::uint8_t>(height));
  out.push_back(16);  // colours
  out.push_back(0);
  Put16(out, 1);  // planes
  Put16(out, 4);  // bits per pixel
  Put32(out, imageBytes);
  Put16(out, imageId);
  return out;
}

// Two 16-bit sizes replace the icon's four single bytes, so the entry keeps its 14 bytes. The
// image size must include the four hot-spot bytes that CursorImage puts in front.
Bytes CursorGroup(int width, int height, std::uint32_t imageBytes, std::uint16_t imageId) {
  Bytes out;
  Put16(out, 0);
  Put16(out, 2);  // cursors
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(width));
  Put16(out, static_cast<std::uint32_t>(2 * height));  // as in the image header: colour image and mask
  Put16(out, 1);
  Put16(out, 4);
  Put32(out, imageBytes);
  Put16(out, imageId);
  return out;
}

}  // namespace imagegen
