// Two-sided printing, folding, hole punching and stapling.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/imagegen/font.h"
#include "tools/imagegen/pictures.h"

namespace imagegen {
namespace {

struct Box {
  double x0, y0, x1, y1;
};
constexpr Box kPortrait{9, 4, 31, 35};
constexpr Box kLandscape{4, 9, 36, 31};

// A numbered sheet; `corner` puts the number in the top right corner, where
// it shows past the sheet in front.
void NumberedPage(Canvas& c, const Box& b, const char* number, bool corner) {
  Sheet(c, b.x0, b.y0, b.x1, b.y1);
  const double h = corner ? 9 : std::min(b.x1 - b.x0, b.y1 - b.y0) * 0.42;
  const double w = StrokeTextWidth(number, h);
  if (corner)
    StrokeText(c, b.x1 - 4 - w, b.y0 + 4, number, h, 2, ink::kBlue);
  else
    StrokeText(c, (b.x0 + b.x1 - w) / 2, (b.y0 + b.y1 - h) / 2, number, h, 2.6, ink::kBlue);
}

// The bound edge: a blue spine with rings through the paper.
void Binding(Canvas& c, const Box& b, bool left) {
  if (left) {
    c.Rect(b.x0, b.y0, b.x0 + 2.5, b.y1, ink::kSky);
    for (double y = b.y0 + 3; y < b.y1 - 2; y += 4.5) c.Ring(b.x0 + 1.2, y + 1, 2.2, 1, ink::kOutline);
  } else {
    c.Rect(b.x0, b.y0, b.x1, b.y0 + 2.5, ink::kSky);
    for (double x = b.x0 + 3; x < b.x1 - 2; x += 4.5) c.Ring(x + 1, b.y0 + 1.2, 2.2, 1, ink::kOutline);
  }
}

}  // namespace

// 0 and 1: portrait, two-sided, bound on the long and on the short edge;
// 2 and 3: one-sided portrait and landscape; 4 and 5: landscape, two-sided,
// bound on the long and on the short edge.
void DrawDuplex(Canvas& c, int index) {
  const bool landscape = index == 3 || index >= 4;
  if (index == 2 || index == 3) {
    const Box page = landscape ? Box{6, 13, 54, 47} : Box{13, 5, 47, 55};
    Sheet(c, page.x0, page.y0, page.x1, page.y1);
    TextLines(c, page.x0 + 4, page.y0 + 4, page.x1 - 4, page.y1 - 4, 4, 1.5);
    c.Rect(page.x1 - 15, page.y0 + 4, page.x1 - 4, page.y0 + 12, ink::kSky);  // a picture among the text
    return;
  }
  const Box back = landscape ? Box{11, 4, 55, 36} : Box{20, 3, 50, 45};
  const Box front = landscape ? Box{4, 22, 48, 54} : Box{8, 14, 38, 56};
  // Portrait pages are bound on the left (long) or top (short) edge; landscape
  // pages on the top (long) or left (short) edge.
  const bool leftEdge = index == 0 || index == 5;
  NumberedPage(c, back, "2", true);
  Binding(c, back, leftEdge);
  NumberedPage(c, front, "1", false);
  Binding(c, front, leftEdge);
}

// Folding: above, the opened sheet with its fold lines; below, the folded
// sheet seen edge on. Style 1 half, 2 letter (C), 3 Z, 4 Z half sheet, 5 gate,
// 6 double parallel, 7 cross, 8 accordion, 9 roll.
namespace {

struct Panel {
  double y, from, to;  // an edge-on panel from x `from` to x `to` at height y
};

void EdgeOn(Canvas& c, const std::vector<Panel>& panels) {
  const Rgb pen = ink::kNavy;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const Panel& p = panels[i];
    c.Line(p.from, p.y, p.to, p.y, 2, pen);
    if (i + 1 == panels.size()) break;
    // The fold joining this panel to the next, bulging outwards.
    const Panel& q = panels[i + 1];
    const double r = std::abs(q.y - p.y) / 2, cy = (p.y + q.y) / 2;
    const bool right = p.to > p.from;
    c.Arc(p.to, cy, r, right ? -90 : 90, right ? 90 : 270, 2, pen);
  }
}

}  // namespace

void DrawFold(Canvas& c, int style) {
  if (style == 7) {
    // Cross fold: folded in half and in half again, to a quarter of the sheet.
    Sheet(c, 6, 6, 34, 34);
    c.Dashed(20, 7, 20, 33, 1, 2, 1.5, ink::kDark);
    c.Dashed(7, 20, 33, 20, 1, 2, 1.5, ink::kDark);
    c.Rect(6, 6, 21, 21, ink::kLight);
    c.Frame(6, 6, 21, 21, 1, ink::kOutline);
    Arrow(c, 30, 30, 23, 23, 1.5, 4, ink::kBlue);
    return;
  }
  std::vector<double> folds;
  std::vector<Panel> edge;
  switch (style) {
    case 1:
      folds = {0.5};
      edge = {{26, 13, 27}, {32, 27, 13}};
      break;
    case 2:
      folds = {1 / 3.0, 2 / 3.0};
      edge = {{36, 14, 26}, {26, 26, 14}, {31, 14, 24}};
      break;
    case 3:
      folds = {1 / 3.0, 2 / 3.0};
      edge = {{36, 14, 26}, {31, 26, 14}, {26, 14, 26}};
      break;
    case 4:
      folds = {0.5, 0.75};
      edge = {{36, 10, 27}, {31, 27, 18}, {26, 18, 27}};
      break;
    case 5:
      folds = {0.25, 0.75};
      edge = {{31, 18, 12}, {36, 12, 28}, {31, 28, 22}};
      break;
    case 6:
      folds = {0.25, 0.5, 0.75};
      edge = {{29, 14, 24}, {33, 24, 14}, {37, 14, 27}, {25, 27, 13}};
      break;
    case 8:
      folds = {0.25, 0.5, 0.75};
      edge = {{25, 15, 25}, {29, 25, 15}, {33, 15, 25}, {37, 25, 15}};
      break;
    default:
      folds = {0.25, 0.5, 0.75};
      edge = {{37, 12, 27}, {25, 27, 12}, {33, 12, 24}, {29, 24, 14}};
      break;
  }
  const double x0 = 5, x1 = 35, y0 = 3, y1 = 19;
  Sheet(c, x0, y0, x1, y1);
  for (std::size_t i = 0; i <= folds.size(); ++i) {
    // Every other panel shaded, so the panels read apart.
    const double a = x0 + (x1 - x0) * (i == 0 ? 0 : folds[i - 1]),
                 b = x0 + (x1 - x0) * (i == folds.size() ? 1 : folds[i]);
    if (i % 2) c.Rect(a + 0.5, y0 + 1, b, y1 - 1, ink::kPale);
  }
  for (double f : folds) c.Dashed(x0 + (x1 - x0) * f, y0 + 1, x0 + (x1 - x0) * f, y1 - 1, 1, 2, 1.5, ink::kOutline);
  EdgeOn(c, edge);
}

// Hole punching. 0 to 23: two, three or four holes (eight each), on a
// portrait then a landscape page, along the left, top, right and bottom edge.
// 24 to 26: the two, three and four hole patterns alone.
void DrawPunch(Canvas& c, int index) {
  auto holes = [&](double x0, double y0, double x1, double y1, int n) {
    static const double kAt[3][4] = {{0.3, 0.7}, {0.2, 0.5, 0.8}, {0.16, 0.39, 0.61, 0.84}};
    for (int i = 0; i < n; ++i) {
      const double t = kAt[n - 2][i];
      c.Disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 1.6, ink::kOutline);
    }
  };
  if (index >= 24) {
    const int n = index - 22;
    Sheet(c, 4, 4, 22, 36);
    holes(8, 4, 8, 36, n);
    const std::string digit(1, static_cast<char>('0' + n));
    StrokeText(c, 25, 13, digit, 14, 2.6, ink::kBlue);
    return;
  }
  const int n = 2 + index / 8;
  const Box b = (index / 4) % 2 ? kLandscape : kPortrait;
  Sheet(c, b.x0, b.y0, b.x1, b.y1);
  const double in = 3.2;
  switch (index % 4) {
    case 0:
      TextLines(c, b.x0 + 7, b.y0 + 4, b.x1 - 3, b.y1 - 4, 3);
      holes(b.x0 + in, b.y0, b.x0 + in, b.y1, n);
      break;
    case 1:
      TextLines(c, b.x0 + 3, b.y0 + 7, b.x1 - 3, b.y1 - 4, 3);
      holes(b.x0, b.y0 + in, b.x1, b.y0 + in, n);
      break;
    case 2:
      TextLines(c, b.x0 + 3, b.y0 + 4, b.x1 - 7, b.y1 - 4, 3);
      holes(b.x1 - in, b.y0, b.x1 - in, b.y1, n);
      break;
    default:
      TextLines(c, b.x0 + 3, b.y0 + 4, b.x1 - 3, b.y1 - 7, 3);
      holes(b.x0, b.y1 - in, b.x1, b.y1 - in, n);
      break;
  }
}

// Stapling. 0 to 10 on a portrait page, 11 to 21 on a landscape page:
// one staple slanted in the top left, top right, bottom left or bottom right
// corner; one staple along the top edge in the top left corner, one along the
// left edge in that corner, one along the top edge in the top right corner;
// two staples along the left, right, top or bottom edge.
void DrawStaple(Canvas& c, int index) {
  const Box b = index >= 11 ? kLandscape : kPortrait;
  Sheet(c, b.x0, b.y0, b.x1, b.y1);
  TextLines(c, b.x0 + 6, b.y0 + 7, b.x1 - 6, b.y1 - 6, 3);
  const double x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1, in = 3, len = 8, pair = 6;
  const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2, sx = (x1 - x0) * 0.25, sy = (y1 - y0) * 0.25;
  switch (index % 11) {
    case 0:
      Staple(c, x0 + 2, y0 + 8, x0 + 8, y0 + 2);
      break;
    case 1:
      Staple(c, x1 - 8, y0 + 2, x1 - 2, y0 + 8);
      break;
    case 2:
      Staple(c, x0 + 2, y1 - 8, x0 + 8, y1 - 2);
      break;
    case 3:
      Staple(c, x1 - 8, y1 - 2, x1 - 2, y1 - 8);
      break;
    case 4:
      Staple(c, x0 + in, y0 + in, x0 + in + len, y0 + in);
      break;
    case 5:
      Staple(c, x0 + in, y0 + in, x0 + in, y0 + in + len);
      break;
    case 6:
      Staple(c, x1 - in - len, y0 + in, x1 - in, y0 + in);
      break;
    case 7:
      Staple(c, x0 + in, my - sy - pair / 2, x0 + in, my - sy + pair / 2);
      Staple(c, x0 + in, my + sy - pair / 2, x0 + in, my + sy + pair / 2);
      break;
    case 8:
      Staple(c, x1 - in, my - sy - pair / 2, x1 - in, my - sy + pair / 2);
      Staple(c, x1 - in, my + sy - pair / 2, x1 - in, my + sy + pair / 2);
      break;
    case 9:
      Staple(c, mx - sx - pair / 2, y0 + in, mx - sx + pair / 2, y0 + in);
      Staple(c, mx + sx - pair / 2, y0 + in, mx + sx + pair / 2, y0 + in);
      break;
    default:
      Staple(c, mx - sx - pair / 2, y1 - in, mx - sx + pair / 2, y1 - in);
      Staple(c, mx + sx - pair / 2, y1 - in, mx + sx + pair / 2, y1 - in);
      break;
  }
}

// An opened booklet: two pages meeting at the fold, stapled through it.
void DrawSaddleBooklet(Canvas& c, int) {
  c.Polygon({{3, 10}, {20, 12}, {20, 34}, {3, 32}}, ink::kMid);
  c.Polygon({{20, 12}, {37, 10}, {37, 32}, {20, 34}}, ink::kMid);
  c.Polygon({{2, 8}, {20, 11}, {20, 33}, {2, 30}}, ink::kPaper);
  c.Polygon({{20, 11}, {38, 8}, {38, 30}, {20, 33}}, ink::kPale);
  c.Polyline({{2, 8}, {20, 11}, {38, 8}, {38, 30}, {20, 33}, {2, 30}}, 1, ink::kOutline, true);
  c.Line(20, 11, 20, 33, 1, ink::kDark);
  for (double y = 15; y < 30; y += 3.5) {
    c.Line(5, y - 0.4 * (20 - 5) / 18 * 3 + 1, 17, y + 1, 1, ink::kMid);
    c.Line(23, y + 1, 35, y - 0.4 * (20 - 5) / 18 * 3 + 1, 1, ink::kMid);
  }
  Staple(c, 20, 14, 20, 19);
  Staple(c, 20, 25, 20, 30);
}

}  // namespace imagegen
