// Layout previews: the sheet as the layout page would print it.
//  0, 1    one page per sheet, portrait and landscape
//  2..21   2, 4, 6, 9 and 16 pages per sheet (four each): portrait sheet
//          without and with page borders, then landscape sheet without and with
//  22..57  booklets (twelve per binding edge: left, right, top); within an edge
//          six without and six with saddle staples; within those three of the
//          whole booklet and three of a booklet divided into subsets; each
//          three shows the outside of the first sheet, its inside, and the
//          folded booklet
#include <algorithm>
#include <string>

#include "tools/imagegen/font.h"
#include "tools/imagegen/pictures.h"

namespace imagegen {
namespace {

struct Box {
  double x0, y0, x1, y1;
  double w() const { return x1 - x0; }
  double h() const { return y1 - y0; }
};
constexpr Box kPortraitSheet{30, 8, 130, 150};
constexpr Box kLandscapeSheet{9, 30, 151, 130};

void BigSheet(Canvas& c, const Box& b) {
  c.Rect(b.x0 + 3, b.y0 + 3, b.x1 + 3, b.y1 + 3, ink::kMid);
  c.Rect(b.x0, b.y0, b.x1, b.y1, ink::kPaper);
  c.Frame(b.x0, b.y0, b.x1, b.y1, 1, ink::kOutline);
}

void CentredNumber(Canvas& c, double cx, double cy, int number, double height, double angle = 0) {
  const std::string text = std::to_string(number);
  const double w = StrokeTextWidth(text, height), pen = std::max(1.2, height / 7);
  if (angle == 180)
    StrokeText(c, cx + w / 2, cy + height / 2, text, height, pen, ink::kBlue, 180);
  else
    StrokeText(c, cx - w / 2, cy - height / 2, text, height, pen, ink::kBlue);
}

// One document page drawn into a box: its number above a few text lines.
void PageContent(Canvas& c, const Box& p, int number, bool border, double angle = 0) {
  if (border) c.Frame(p.x0, p.y0, p.x1, p.y1, 1, ink::kOutline);
  const double m = std::max(2.0, std::min(p.w(), p.h()) * 0.12);
  const double size = std::min(p.w(), p.h()) * 0.34;
  const double pitch = std::max(2.0, size / 4), thick = pitch > 3 ? 1.5 : 1;
  if (angle == 180) {
    CentredNumber(c, (p.x0 + p.x1) / 2, p.y1 - m - size / 2, number, size, 180);
    TextLines(c, p.x0 + m, p.y0 + m, p.x1 - m, p.y1 - m - size - pitch, pitch, thick);
  } else {
    CentredNumber(c, (p.x0 + p.x1) / 2, p.y0 + m + size / 2, number, size);
    TextLines(c, p.x0 + m, p.y0 + m + size + pitch, p.x1 - m, p.y1 - m, pitch, thick);
  }
}

// A page of the document's proportions, as large as fits the cell.
Box FitPage(const Box& cell) {
  const double inset = std::max(1.5, std::min(cell.w(), cell.h()) * 0.06);
  Box in{cell.x0 + inset, cell.y0 + inset, cell.x1 - inset, cell.y1 - inset};
  const double ratio = 1.414;
  double w = in.w(), h = in.h();
  if (w > h) {
    w = std::min(w, h * ratio);
    h = std::min(h, w / ratio);
  } else {
    h = std::min(h, w * ratio);
    w = std::min(w, h / ratio);
  }
  const double cx = (in.x0 + in.x1) / 2, cy = (in.y0 + in.y1) / 2;
  return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

void PagesPerSheet(Canvas& c, int pages, bool landscape, bool borders) {
  const Box sheet = landscape ? kLandscapeSheet : kPortraitSheet;
  BigSheet(c, sheet);
  int cols = 1, rows = 1;
  switch (pages) {
    case 2:
      cols = landscape ? 2 : 1, rows = landscape ? 1 : 2;
      break;
    case 4:
      cols = rows = 2;
      break;
    case 6:
      cols = landscape ? 3 : 2, rows = landscape ? 2 : 3;
      break;
    case 9:
      cols = rows = 3;
      break;
    case 16:
      cols = rows = 4;
      break;
    default:
      break;
  }
  const double m = 4;
  const Box area{sheet.x0 + m, sheet.y0 + m, sheet.x1 - m, sheet.y1 - m};
  for (int r = 0; r < rows; ++r) {
    for (int k = 0; k < cols; ++k) {
      const Box cell{area.x0 + area.w() * k / cols, area.y0 + area.h() * r / rows, area.x0 + area.w() * (k + 1) / cols,
                     area.y0 + area.h() * (r + 1) / rows};
      PageContent(c, pages == 1 ? cell : FitPage(cell), r * cols + k + 1, borders);
    }
  }
}

enum Edge { kLeft, kRight, kTop };

void SaddleStaples(Canvas& c, double a0, double a1, double at, bool vertical) {
  for (double t : {0.25, 0.75}) {
    const double m = a0 + (a1 - a0) * t;
    if (vertical) {
      c.Line(at, m - 8, at, m + 8, 4, ink::kOutline, false);
      c.Line(at, m - 7, at, m + 7, 1.2, ink::kSteel, false);
    } else {
      c.Line(m - 8, at, m + 8, at, 4, ink::kOutline, false);
      c.Line(m - 7, at, m + 7, at, 1.2, ink::kSteel, false);
    }
  }
}

// The first sheet of the booklet, outside or inside, folded along the middle.
void BookletSheet(Canvas& c, Edge edge, bool staples, int pages, bool inside) {
  const Box s = edge == kTop ? kPortraitSheet : kLandscapeSheet;
  // Whole booklets take two sheets: the second shows behind the first.
  if (pages > 4) BigSheet(c, {s.x0 + 4, s.y0 + 4, s.x1 + 4, s.y1 + 4});
  BigSheet(c, s);
  const int first = inside ? 2 : 1, last = inside ? pages - 1 : pages;
  const double m = 5;
  if (edge == kTop) {
    const double mid = (s.y0 + s.y1) / 2;
    const Box upper = FitPage({s.x0 + m, s.y0 + m, s.x1 - m, mid - 1});
    const Box lower = FitPage({s.x0 + m, mid + 1, s.x1 - m, s.y1 - m});
    // Outside, the back cover stands on its head above the fold.
    PageContent(c, upper, inside ? first : last, false, inside ? 0 : 180);
    PageContent(c, lower, inside ? last : first, false);
    c.Dashed(s.x0 + 1, mid, s.x1 - 1, mid, 1, 4, 3, ink::kDark);
    if (staples) SaddleStaples(c, s.x0, s.x1, mid, false);
  } else {
    const double mid = (s.x0 + s.x1) / 2;
    const Box left = FitPage({s.x0 + m, s.y0 + m, mid - 1, s.y1 - m});
    const Box right = FitPage({mid + 1, s.y0 + m, s.x1 - m, s.y1 - m});
    // Bound on the left, the cover is the right half of the outside; bound on
    // the right, the left half.
    const bool coverRight = edge == kLeft;
    const int onLeft = inside ? (coverRight ? first : last) : (coverRight ? last : first);
    const int onRight = inside ? (coverRight ? last : first) : (coverRight ? first : last);
    PageContent(c, left, onLeft, false);
    PageContent(c, right, onRight, false);
    c.Dashed(mid, s.y0 + 1, mid, s.y1 - 1, 1, 4, 3, ink::kDark);
    if (staples) SaddleStaples(c, s.y0, s.y1, mid, true);
  }
}

// One closed booklet: the cover with its number, the spine on the bound edge
// and the page edges on the opposite sides.
void ClosedBooklet(Canvas& c, const Box& b, Edge edge, bool staples, int cover) {
  const Rgb edges = ink::kLight;
  for (int i = 3; i >= 1; --i) {
    const double d = i * 2;
    Box e = b;
    if (edge == kLeft) e = {b.x0, b.y0 + d, b.x1 + d, b.y1 + d};
    if (edge == kRight) e = {b.x0 - d, b.y0 + d, b.x1, b.y1 + d};
    if (edge == kTop) e = {b.x0 + d, b.y0, b.x1 + d, b.y1 + d};
    c.Rect(e.x0, e.y0, e.x1, e.y1, ink::kOutline);
    c.Rect(e.x0 + 1, e.y0 + 1, e.x1 - 1, e.y1 - 1, edges);
  }
  c.Rect(b.x0, b.y0, b.x1, b.y1, ink::kPaper);
  c.Frame(b.x0, b.y0, b.x1, b.y1, 1, ink::kOutline);
  const double spine = 5;
  Box coverArea = b;
  if (edge == kLeft) {
    c.Rect(b.x0, b.y0, b.x0 + spine, b.y1, ink::kLight);
    c.Line(b.x0 + spine, b.y0, b.x0 + spine, b.y1, 1, ink::kDark);
    coverArea.x0 += spine;
    if (staples) SaddleStaples(c, b.y0, b.y1, b.x0 + 2.5, true);
  } else if (edge == kRight) {
    c.Rect(b.x1 - spine, b.y0, b.x1, b.y1, ink::kLight);
    c.Line(b.x1 - spine, b.y0, b.x1 - spine, b.y1, 1, ink::kDark);
    coverArea.x1 -= spine;
    if (staples) SaddleStaples(c, b.y0, b.y1, b.x1 - 2.5, true);
  } else {
    c.Rect(b.x0, b.y0, b.x1, b.y0 + spine, ink::kLight);
    c.Line(b.x0, b.y0 + spine, b.x1, b.y0 + spine, 1, ink::kDark);
    coverArea.y0 += spine;
    if (staples) SaddleStaples(c, b.x0, b.x1, b.y0 + 2.5, false);
  }
  PageContent(c, FitPage(coverArea), cover, false);
}

void FoldedBooklets(Canvas& c, Edge edge, bool staples, bool subsets) {
  const double w = edge == kTop ? 100 : 72, h = edge == kTop ? 72 : 100;
  if (!subsets) {
    const double x = (160 - w) / 2 - 3, y = (160 - h) / 2 - 3;
    ClosedBooklet(c, {x, y, x + w, y + h}, edge, staples, 1);
    return;
  }
  // Divided output: a second, separate booklet (pages 5 to 8) lies behind the first.
  const double dx = edge == kTop ? 16 : edge == kRight ? -26 : 26, dy = -44;
  const double x = (160 - w - dx) / 2 - 3, y = (160 - h - dy) / 2 - 3;
  ClosedBooklet(c, {x + dx, y + dy, x + dx + w, y + dy + h}, edge, staples, 5);
  ClosedBooklet(c, {x, y, x + w, y + h}, edge, staples, 1);
}

}  // namespace

void DrawLayoutPreview(Canvas& c, int index) {
  if (index < 2) return PagesPerSheet(c, 1, index == 1, false);
  if (index < 22) {
    static const int kPages[5] = {2, 4, 6, 9, 16};
    const int k = index - 2;
    return PagesPerSheet(c, kPages[k / 4], (k / 2) % 2 == 1, k % 2 == 1);
  }
  const int j = index - 22;
  const Edge edge = static_cast<Edge>(j / 12);
  const bool staples = (j / 6) % 2 == 1, subsets = (j / 3) % 2 == 1;
  switch (j % 3) {
    case 0:
      return BookletSheet(c, edge, staples, subsets ? 4 : 8, false);
    case 1:
      return BookletSheet(c, edge, staples, subsets ? 4 : 8, true);
    default:
      return FoldedBooklets(c, edge, staples, subsets);
  }
}

}  // namespace imagegen
