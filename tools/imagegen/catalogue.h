// Every picture the module carries, with the size and layout it must keep.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/imagegen/canvas.h"

namespace imagegen {

using DrawFunction = void (*)(Canvas&, int);

enum class Backdrop { kTransparent, kOpaque };
enum class Colours { kStandard, kGrey, kTrue };

struct BitmapEntry {
  std::uint16_t id;
  int width, height;
  Colours colours;  // kTrue: 24 bits per pixel, no palette
  Backdrop backdrop;
  int trailer;  // zero bytes stored after the pixels
  DrawFunction draw;
  int variant;
};

struct IconEntry {
  std::uint16_t group;
  std::uint16_t image;
  int width, height;
  bool cursor;
  int hotX, hotY;
  DrawFunction draw;
};

const std::vector<BitmapEntry>& Bitmaps();
const std::vector<IconEntry>& Icons();

}  // namespace imagegen
