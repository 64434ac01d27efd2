/*
 * Ties each picture's identifier to its size, storage layout and drawing function. The bitmap list
 * is assembled entry by entry or in runs, where the variant number tells a shared function which
 * picture to draw. Both tables are built on the first request and stay in place until the program
 * ends, so callers may keep references to them. Drawing functions such as DrawFolder use fixed
 * coordinates, so an entry's size and its function must change together.
 */
#include "tools/imagegen/catalogue.h"

#include "tools/imagegen/pictures.h"

namespace imagegen {
namespace {

constexpr Colours kStd = Colours::kStandard;
constexpr Backdrop kClear = Backdrop::kTransparent;

// A run of small 40 x 40 symbols that carry two trailing bytes each.
void AddSymbols(std::vector<BitmapEntry>& out, std::uint16_t first, int count, DrawFunction draw, int firstVariant) {
  // Identifier and variant advance together: first 12152 with firstVariant 6 and count 12 gives
  // 12152 to 12163 with variants 6 to 17.
  for (int i = 0; i < count; ++i)
    out.push_back({static_cast<std::uint16_t>(first + i), 40, 40, kStd, kClear, 2, draw, firstVariant + i});
}

std::vector<BitmapEntry> MakeBitmaps() {
  std::vector<BitmapEntry> b;
  b.push_back({10950, 40, 40, kStd, kClear, 2, DrawFolder, 0});
  b.push_back({11000, 121, 30, kStd, kClear, 0, DrawBrandMark, 0});
  b.push_back({11002, 225, 160, kStd, kClear, 2, DrawPrinter, 0});
  b.push_back({11003, 225, 160, kStd, kClear, 2, DrawPrinter, 1});
  b.push_back({11223, 39, 72, kStd, kClear, 2, DrawTwoSizes, 0});
  // Layout previews: the pages-per-sheet ones without trailing bytes, the
  // booklets with. Four booklet identifiers repeat an earlier picture.
  for (int i = 0; i < 58; ++i) {
    const std::uint16_t id = static_cast<std::uint16_t>(11400 + i);
    int picture = i;
    // Just the picture index is redirected, and the identifier stays its own: 11438 draws picture
    // 22 instead of 38.
    if (id == 11438) picture = 11422 - 11400;
    if (id == 11440) picture = 11426 - 11400;
    if (id == 11442) picture = 11439 - 11400;
    if (id == 11446) picture = 11441 - 11400;
    b.push_back({id, 160, 160, kStd, kClear, id >= 11422 ? 2 : 0, DrawLayoutPreview, picture});
  }
  b.push_back({12000, 121, 30, kStd, kClear, 0, DrawBrandMark, 0});
  b.push_back({12002, 496, 320, Colours::kTrue, Backdrop::kOpaque, 2, DrawProductPicture, 0});
  for (int i = 0; i < 6; ++i)
    b.push_back({static_cast<std::uint16_t>(12100 + i), 60, 60, kStd, kClear, 2, DrawDuplex, i});
  AddSymbols(b, 12106, 1, DrawPlainPage, 0);
  // Fold styles count from 1, so 12107 draws style 1 and 12115 style 9.
  AddSymbols(b, 12107, 9, DrawFold, 1);
  AddSymbols(b, 12116, 1, DrawPlainPage, 0);
  AddSymbols(b, 12117, 27, DrawPunch, 0);
  AddSymbols(b, 12144, 1, DrawPlainPage, 0);
  // The 22 staple variants are spread over three separate runs: 0 to 5 here, 6 to 17 from 12152
  // and 18 to 21 from 12174.
  AddSymbols(b, 12145, 6, DrawStaple, 0);
  AddSymbols(b, 12151, 1, DrawSaddleBooklet, 0);
  AddSymbols(b, 12152, 12, DrawStaple, 6);
  // The variants run against the identifiers here, so these two cannot be merged into one run.
  AddSymbols(b, 12164, 1, DrawOutputColour, 1);
  AddSymbols(b, 12165, 1, DrawOutputColour, 0);
  AddSymbols(b, 12166, 5, DrawJobType, 0);
  AddSymbols(b, 12171, 2, DrawFeed, 0);
  b.push_back({12173, 17, 17, kStd, kClear, 2, DrawInfoMark, 0});
  AddSymbols(b, 12174, 4, DrawStaple, 18);
  AddSymbols(b, 12178, 1, DrawJobType, 5);
  AddSymbols(b, 12218, 4, DrawPrintMode, 0);
  b.push_back({12222, 203, 10, Colours::kGrey, Backdrop::kOpaque, 0, DrawGreyRamp, 0});
  b.push_back({12313, 36, 32, kStd, kClear, 2, DrawColourHandling, 0});
  b.push_back({12314, 36, 32, kStd, kClear, 0, DrawColourHandling, 1});
  b.push_back({12319, 32, 32, kStd, kClear, 2, DrawOverprint, 0});
  return b;
}

}  // namespace

const std::vector<BitmapEntry>& Bitmaps() {
  static const std::vector<BitmapEntry> bitmaps = MakeBitmaps();
  return bitmaps;
}

const std::vector<IconEntry>& Icons() {
  // Group and image numbers are separate, and the entries are not sorted by either. The hand is
  // the one cursor, with its hot spot at 0, 0.
  static const std::vector<IconEntry> icons = {
      {10005, 2, 13, 13, false, 0, 0, DrawInfoIcon},
      {10006, 3, 32, 32, false, 0, 0, DrawWarningIcon},
      {12001, 4, 32, 32, false, 0, 0, DrawComputerIcon},
      {11001, 1, 32, 32, true, 0, 0, DrawHandCursor},
  };
  return icons;
}

}  // namespace imagegen
