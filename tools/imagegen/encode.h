// Byte layouts of the stored pictures: bitmap files (a file header in front of
// the device-independent bitmap that the resource keeps), icon and cursor
// images with their masks, and the group records that name them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/imagegen/canvas.h"

namespace imagegen {

using Bytes = std::vector<std::uint8_t>;
using Palette = std::array<Rgb, 256>;

// The common palette: the sixteen classic colours, a 6 x 6 x 6 colour cube and
// 24 extra greys. Index 13 is the transparent magenta.
const Palette& StandardPalette();
// 256 greys from black to white, for the brightness scale.
const Palette& GreyPalette();
inline constexpr std::uint8_t kMagentaIndex = 13;

// The sixteen colours of the icons and the cursor.
const std::array<Rgb, 16>& IconColours();

// Nearest palette entry by weighted distance; magenta entries are never
// chosen for a drawn pixel, so only the background is transparent.
std::uint8_t NearestIndex(const Rgb* colours, int count, Rgb c);

// An 8-bit bitmap file: pixels top-down (transparent ones become magenta),
// rows stored bottom-up, `trailer` zero bytes after the pixels.
Bytes Bitmap8File(int width, int height, const std::vector<Rgb>& pixels, const std::vector<bool>& opaque,
                  const Palette& palette, int trailer);
// A 24-bit bitmap file without palette.
Bytes Bitmap24File(int width, int height, const std::vector<Rgb>& pixels, int trailer);

// Image of an icon or cursor resource: 16 colours, 4 bits per pixel, followed
// by the transparency mask; a cursor starts with its hot spot.
Bytes IconImage(int width, int height, const std::vector<Rgb>& pixels, const std::vector<bool>& opaque);
Bytes CursorImage(int width, int height, const std::vector<Rgb>& pixels, const std::vector<bool>& opaque, int hotX,
                  int hotY);
// Group records with their one entry.
Bytes IconGroup(int width, int height, std::uint32_t imageBytes, std::uint16_t imageId);
Bytes CursorGroup(int width, int height, std::uint32_t imageBytes, std::uint16_t imageId);

}  // namespace imagegen
