// The drawings, one function per kind of picture. Each draws on a canvas of
// the picture's fixed size; `variant` picks the member of a family.
#pragma once

#include "tools/imagegen/canvas.h"

namespace imagegen {

// Colours shared by the pictures. They sit on the common palette, so that
// straight edges keep their exact colour.
namespace ink {
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kOutline{51, 51, 51};
inline constexpr Rgb kDark{102, 102, 102};
inline constexpr Rgb kMid{153, 153, 153};
inline constexpr Rgb kLight{204, 204, 204};
inline constexpr Rgb kPale{238, 238, 238};
inline constexpr Rgb kPaper{255, 255, 255};
inline constexpr Rgb kText{128, 128, 128};
inline constexpr Rgb kBlue{0, 102, 204};
inline constexpr Rgb kNavy{0, 51, 153};
inline constexpr Rgb kSky{102, 153, 255};
inline constexpr Rgb kRed{204, 0, 0};
inline constexpr Rgb kGreen{0, 153, 51};
inline constexpr Rgb kYellow{255, 204, 0};
inline constexpr Rgb kOrange{255, 102, 0};
inline constexpr Rgb kCyan{0, 204, 255};
inline constexpr Rgb kInkMagenta{204, 0, 153};  // never pure magenta: that one is transparent
inline constexpr Rgb kSteel{178, 178, 178};
}  // namespace ink

// A sheet of paper with a thin outline and a shadow at its lower right.
void Sheet(Canvas& c, double x0, double y0, double x1, double y1, bool shadow = true);
// Grey text lines filling the box.
void TextLines(Canvas& c, double x0, double y0, double x1, double y1, double pitch, double thickness = 1);
// A sheet with text lines on it.
void TextPage(Canvas& c, double x0, double y0, double x1, double y1, bool shadow = true);
// A staple seen from above, from (x0, y0) to (x1, y1).
void Staple(Canvas& c, double x0, double y0, double x1, double y1);
// An arrow with a filled head at (x1, y1).
void Arrow(Canvas& c, double x0, double y0, double x1, double y1, double w, double head, Rgb colour);

// Bitmaps.
void DrawFolder(Canvas& c, int variant);
void DrawBrandMark(Canvas& c, int variant);
void DrawPrinter(Canvas& c, int trayModules);
void DrawTwoSizes(Canvas& c, int variant);
void DrawLayoutPreview(Canvas& c, int index);  // 0 to 57
void DrawDuplex(Canvas& c, int index);         // 0 to 5
void DrawPlainPage(Canvas& c, int variant);
void DrawFold(Canvas& c, int style);    // 1 to 9
void DrawPunch(Canvas& c, int index);   // 0 to 26
void DrawStaple(Canvas& c, int index);  // 0 to 21
void DrawSaddleBooklet(Canvas& c, int variant);
void DrawOutputColour(Canvas& c, int colour);  // 1 colour, 0 black and white
void DrawJobType(Canvas& c, int index);        // 0 to 5
void DrawFeed(Canvas& c, int longEdge);
void DrawInfoMark(Canvas& c, int variant);
void DrawPrintMode(Canvas& c, int index);  // 0 to 3
void DrawGreyRamp(Canvas& c, int variant);
void DrawColourHandling(Canvas& c, int cmyk);
void DrawOverprint(Canvas& c, int variant);
void DrawProductPicture(Canvas& c, int variant);

// Icons and the cursor.
void DrawInfoIcon(Canvas& c, int variant);
void DrawWarningIcon(Canvas& c, int variant);
void DrawComputerIcon(Canvas& c, int variant);
void DrawHandCursor(Canvas& c, int variant);

}  // namespace imagegen
