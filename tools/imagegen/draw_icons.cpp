// The icons and the cursor. They have sixteen colours only, so they are drawn
// pixel for pixel, the finer ones as character maps.
#include <cstring>

#include "tools/imagegen/pictures.h"

namespace imagegen {
namespace {

// The sixteen colours, by the letters of the character maps ('.' is clear).
Rgb MapColour(char ch) {
  // The default branch catches 'W' and also an unlisted letter, so a typing slip in a map shows up
  // as a white pixel. A '.' would turn white here as well, which is why CharacterMap skips it
  // before asking for a colour.
  switch (ch) {
    case 'K':
      return {0, 0, 0};
    case 'N':
      return {0, 0, 128};
    case 'B':
      return {0, 0, 255};
    case 'T':
      return {0, 128, 128};
    case 'C':
      return {0, 255, 255};
    case 'G':
      return {0, 128, 0};
    case 'L':
      return {0, 255, 0};
    case 'Y':
      return {255, 255, 0};
    case 'O':
      return {128, 128, 0};
    case 'R':
      return {255, 0, 0};
    case 'M':
      return {128, 0, 0};
    case 'D':
      return {128, 128, 128};
    case 'S':
      return {192, 192, 192};
    default:
      return {255, 255, 255};  // 'W'
  }
}

// Draws the map with its top left character at the canvas origin, one unit square per character:
// column 3 of row 2 fills (3, 2) to (4, 3). A row ends at its terminating zero, so rows may differ
// in length. Dots leave the canvas as it was.
void CharacterMap(Canvas& c, const char* const* rows, int count) {
  for (int y = 0; y < count; ++y)
    for (int x = 0; rows[y][x] != 0; ++x)
      if (rows[y][x] != '.') c.Rect(x, y, x + 1, y + 1, MapColour(rows[y][x]));
}

}  // namespace

void DrawInfoIcon(Canvas& c, int) {
  static const char* const kRows[] = {
      "....NNNNN....", "..NNBBBBBNN..", ".NBBBWWWBBBN.", ".NBBBWWWBBBN.", "NBBBBBBBBBBBN",
      "NBBBWWWWBBBBN", "NBBBBWWWBBBBN", "NBBBBWWWBBBBN", "NBBBBWWWBBBBN", ".NBBBWWWBBBN.",
      ".NBBWWWWWBBN.", "..NNBBBBBNN..", "....NNNNN....",
  };
  // The count must follow the array. A larger number reads past its end, a smaller one drops the
  // bottom rows.
  CharacterMap(c, kRows, 13);
}

void DrawWarningIcon(Canvas& c, int) {
  // The yellow triangle is painted inside the black one, and the black left showing forms the
  // border.
  c.Polygon({{16, 0.5}, {31.5, 29.5}, {0.5, 29.5}}, MapColour('K'));
  c.Polygon({{16, 3.5}, {29, 28}, {3, 28}}, MapColour('Y'));
  // The exclamation mark: a stem four wide down to 17, a narrower tip down to 21, then a two pixel
  // gap before the dot at 23.
  c.Rect(14, 9, 18, 11, MapColour('K'));
  c.Rect(14, 11, 18, 17, MapColour('K'));
  c.Rect(15, 17, 17, 21, MapColour('K'));
  c.Rect(14, 23, 18, 26, MapColour('K'));
  c.Rect(31, 29, 32, 31, MapColour('D'));
  c.Rect(2, 30, 32, 31, MapColour('D'));
}

void DrawComputerIcon(Canvas& c, int) {
  // The monitor.
  c.Rect(1, 1, 22, 18, MapColour('K'));
  // Each inner rectangle is one pixel smaller per side than the black one before it, which leaves
  // a one pixel outline. Swapping the two would hide the inner one.
  c.Rect(2, 2, 21, 17, MapColour('S'));
  c.Rect(4, 4, 19, 14, MapColour('K'));
  c.Rect(5, 5, 18, 13, MapColour('T'));
  c.Rect(6, 6, 12, 7, MapColour('C'));
  c.Rect(6, 8, 15, 9, MapColour('C'));
  c.Rect(6, 10, 10, 11, MapColour('C'));
  c.Rect(17, 15, 19, 16, MapColour('L'));
  c.Rect(9, 18, 14, 20, MapColour('D'));
  c.Rect(4, 20, 19, 22, MapColour('K'));
  c.Rect(5, 20, 18, 21, MapColour('S'));
  // The printer in front of it on the right, a sheet coming out.
  c.Rect(15, 13, 28, 21, MapColour('K'));
  c.Rect(16, 14, 27, 21, MapColour('W'));
  c.Rect(17, 16, 26, 17, MapColour('D'));
  c.Rect(17, 18, 24, 19, MapColour('D'));
  // The printer body starts at row 20 while the sheet reaches 21, so the body has to come later to
  // cover the sheet's open lower end.
  c.Rect(12, 20, 31, 30, MapColour('K'));
  c.Rect(13, 21, 30, 29, MapColour('S'));
  c.Rect(13, 21, 30, 22, MapColour('W'));
  c.Rect(15, 24, 28, 25, MapColour('D'));
  c.Rect(26, 26, 28, 27, MapColour('L'));
  c.Rect(13, 30, 31, 31, MapColour('D'));
}

void DrawHandCursor(Canvas& c, int) {
  // The pointing finger's tip is at the top left corner: the hot spot.
  static const char* const kRows[] = {
      "KKKK............................", "KWWWK...........................", "KWWWK...........................",
      "KWWWK...........................", "KWWWK...........................", "KWWWK...........................",
      "KWWWKKK.........................", "KWWWKWWKKK......................", "KWWWKWWKWWKK....................",
      "KWWWKWWKWWKWK...................", "KWWWKWWKWWKWWK..................", "KWWWWWWWWWWWWK.KK...............",
      "KWWWWWWWWWWWWKKWWK..............", "KWWWWWWWWWWWWKWWWK..............", "KWWWWWWWWWWWWWWWK...............",
      "KWWWWWWWWWWWWWWWK...............", "KWWWWWWWWWWWWWWK................", ".KWWWWWWWWWWWWWK................",
      ".KWWWWWWWWWWWWWK................", "..KWWWWWWWWWWWK.................", "..KWWWWWWWWWWWK.................",
      "...KWWWWWWWWWK..................", "...KKKKKKKKKKK..................", "...KSSSSSSSSSK..................",
      "...KSSSSSSSSSK..................", "...KKKKKKKKKKK..................",
  };
  // The map has 26 rows, and rows of the canvas below them are not touched.
  CharacterMap(c, kRows, 26);
}

}  // namespace imagegen
