// Shared pieces (sheets, text, staples, arrows) and the simple single pictures.
#include <cmath>

#include "tools/imagegen/font.h"
#include "tools/imagegen/pictures.h"

namespace imagegen {

void Sheet(Canvas& c, double x0, double y0, double x1, double y1, bool shadow) {
  if (shadow) c.Rect(x0 + 1, y0 + 1, x1 + 1, y1 + 1, ink::kMid);
  c.Rect(x0, y0, x1, y1, ink::kPaper);
  c.Frame(x0, y0, x1, y1, 1, ink::kOutline);
}

void TextLines(Canvas& c, double x0, double y0, double x1, double y1, double pitch, double thickness) {
  // Paragraphs of four lines whose last line is short, like typed text.
  int line = 0;
  for (double y = y0; y + thickness <= y1 + 0.01; y += pitch, ++line) {
    const double end = line % 4 == 3 ? x0 + (x1 - x0) * 0.55 : x1;
    c.Rect(x0, y, end, y + thickness, ink::kMid);
  }
}

void TextPage(Canvas& c, double x0, double y0, double x1, double y1, bool shadow) {
  Sheet(c, x0, y0, x1, y1, shadow);
  TextLines(c, x0 + 3, y0 + 4, x1 - 3, y1 - 4, 3);
}

void Staple(Canvas& c, double x0, double y0, double x1, double y1) { c.Line(x0, y0, x1, y1, 2, ink::kOutline, false); }

void Arrow(Canvas& c, double x0, double y0, double x1, double y1, double w, double head, Rgb colour) {
  const double len = std::hypot(x1 - x0, y1 - y0), ux = (x1 - x0) / len, uy = (y1 - y0) / len;
  const double bx = x1 - ux * head, by = y1 - uy * head;
  c.Line(x0, y0, bx + ux * 0.5, by + uy * 0.5, w, colour, false);
  c.Polygon({{x1, y1}, {bx - uy * head * 0.7, by + ux * head * 0.7}, {bx + uy * head * 0.7, by - ux * head * 0.7}},
            colour);
}

void DrawPlainPage(Canvas& c, int) { TextPage(c, 9, 4, 31, 35); }

void DrawFolder(Canvas& c, int) {
  const Rgb back{204, 153, 51}, front{255, 204, 102}, edge{153, 102, 0};
  // Back panel with its tab.
  c.Polygon({{3, 9}, {5, 6}, {14, 6}, {16, 9}, {35, 9}, {35, 34}, {3, 34}}, edge);
  c.Polygon({{4, 10}, {5.5, 7}, {13.5, 7}, {15.5, 10}, {34, 10}, {34, 33}, {4, 33}}, back);
  // Papers standing in the folder.
  Sheet(c, 8, 5, 31, 24, false);
  TextLines(c, 11, 8, 28, 22, 3);
  c.Rect(6.5, 7.5, 8, 22, ink::kPale);
  // Front panel, tilted towards the viewer.
  c.Polygon({{6, 15}, {38, 15}, {35, 35}, {2, 35}}, edge);
  c.Polygon({{7, 16}, {36.8, 16}, {34.1, 34}, {3.2, 34}}, front);
  c.Line(8, 18, 35.5, 18, 1, Rgb{255, 255, 153});
}

void DrawTwoSizes(Canvas& c, int) {
  // The larger sheet above, the smaller one below, both with text.
  TextPage(c, 2, 2, 29, 40);
  TextPage(c, 15, 43, 34, 70);
}

void DrawInfoMark(Canvas& c, int) {
  c.Disc(8.5, 8.5, 8, ink::kNavy);
  c.Disc(8.5, 8.5, 7, ink::kBlue);
  // The letter on whole pixels, so that it stays sharp at this size.
  c.Rect(7, 3, 10, 5, ink::kPaper);
  c.Rect(6, 7, 10, 8, ink::kPaper);
  c.Rect(7, 8, 10, 13, ink::kPaper);
  c.Rect(6, 13, 11, 14, ink::kPaper);
}

void DrawGreyRamp(Canvas& c, int) {
  const int w = c.width();
  for (int x = 0; x < w; ++x) {
    const auto v = static_cast<std::uint8_t>((x * 255 + (w - 1) / 2) / (w - 1));
    c.Rect(x, 0, x + 1, c.height(), Rgb{v, v, v});
  }
}

}  // namespace imagegen
