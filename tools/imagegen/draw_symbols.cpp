// Output colour, job types, paper feed, print modes, colour handling and
// black overprint.
#include <cmath>

#include "tools/imagegen/font.h"
#include "tools/imagegen/pictures.h"

namespace imagegen {
namespace {

// Weighted brightness in whole numbers. The weights add up to 100, so white stays at 255 and the
// result fits a byte. The division rounds down: pure red gives 255 * 30 / 100 = 76.
Rgb Grey(Rgb c) {
  const auto v = static_cast<std::uint8_t>((c.r * 30 + c.g * 59 + c.b * 11) / 100);
  return {v, v, v};
}

// A point exactly on the circle counts as inside.
bool InDisc(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) <= r; }

}  // namespace

void DrawOutputColour(Canvas& c, int colour) {
  // Both variants run the same drawing calls. With colour 0 each picture colour goes through Grey,
  // so a shape added here needs paint() too or it stays coloured in the grey variant.
  auto paint = [colour](Rgb v) { return colour ? v : Grey(v); };
  Sheet(c, 9, 4, 31, 35);
  c.Disc(16, 12, 4.5, paint(ink::kRed));
  c.Rect(20, 8, 28, 16, paint(ink::kBlue));
  c.Polygon({{12, 31}, {19, 19}, {26, 31}}, paint(ink::kYellow));
  c.Polyline({{12, 31}, {19, 19}, {26, 31}}, 0.8, paint(Rgb{204, 153, 0}), true);
  // Overlaps the triangle's right foot, which reaches x = 26 at the base, so this square must
  // follow it.
  c.Rect(22, 24, 28, 31, paint(ink::kGreen));
}

// 0 normal print, 1 secure print, 2 sample print, 3 delayed print, 4 fax,
// 5 save to mailbox.
void DrawJobType(Canvas& c, int index) {
  switch (index) {
    case 0:  // an ordinary printed page: a heading, text and a picture
      Sheet(c, 9, 4, 31, 35);
      c.Rect(12, 7, 24, 9, ink::kBlue);
      TextLines(c, 12, 12, 28, 32, 3);
      c.Rect(20, 18, 28, 26, ink::kSky);
      // The hills keep to the sky's box, sharing its left, right and bottom edges.
      c.Polygon({{20, 26}, {23.5, 21}, {26, 24}, {28, 22}, {28, 26}}, ink::kGreen);
      break;
    case 1: {  // a padlock in front of a page
      TextPage(c, 4, 2, 24, 30);
      // The shackle is a full ring centred on y = 21, the top edge of the lock body. The body,
      // painted next, hides the lower half and leaves an arch.
      c.Ring(26, 21, 7.5, 2.6, ink::kDark);
      c.Ring(26, 21, 7, 1, ink::kSteel);
      c.Rect(16, 21, 36, 37, Rgb{153, 102, 0});
      c.Rect(17, 22, 35, 36, ink::kYellow);
      c.Rect(17, 22, 35, 24, Rgb{255, 255, 153});
      c.Disc(26, 27.5, 2.2, ink::kOutline);
      c.Polygon({{25, 28}, {27, 28}, {27.8, 33}, {24.2, 33}}, ink::kOutline);
      break;
    }
    case 2: {  // a magnifier over a page
      TextPage(c, 4, 2, 28, 36);
      // The handle goes down before the lens, and the rim drawn later covers the join.
      c.Line(24, 25, 36, 37, 4.5, ink::kOutline);
      c.Line(25, 26, 35, 36, 2, Rgb{102, 51, 0});
      c.Disc(18, 18, 9, Rgb{204, 255, 255});
      // The disc has wiped out the page's text under the lens. These wider spaced, thicker lines
      // replace it and look magnified.
      TextLines(c, 12, 12, 25, 25, 3.5, 1.5);
      c.Ring(18, 18, 10, 2.5, ink::kOutline);
      c.Arc(18, 18, 6.5, 200, 250, 1.3, ink::kPaper);
      break;
    }
    case 3: {  // a clock
      c.Disc(20, 20, 17, ink::kNavy);
      c.Disc(20, 20, 14.5, ink::kPaper);
      for (int h = 0; h < 12; ++h) {
        // Marks are 30 degrees apart, starting at three o'clock. As y grows downwards they run
        // clockwise, so h = 3 is the mark at six.
        const double a = h * 30 * 3.14159265358979323846 / 180;
        // Marks divisible by three start further in, at 10.5 instead of 12, and are thicker: these
        // are 12, 3, 6 and 9.
        const double r0 = h % 3 ? 12 : 10.5;
        c.Line(20 + r0 * std::cos(a), 20 + r0 * std::sin(a), 20 + 13.5 * std::cos(a), 20 + 13.5 * std::sin(a),
               h % 3 ? 1 : 1.6, ink::kOutline);
      }
      c.Line(20, 20, 20, 9, 1.8, ink::kOutline);       // minutes: on the hour
      // The tip lies 6.5 left of and 3.8 above the centre, about 30 degrees over the horizontal,
      // which is where ten sits.
      c.Line(20, 20, 13.5, 16.2, 2.4, ink::kOutline);  // hours: ten o'clock
      c.Line(20, 20, 26.5, 28, 0.9, ink::kRed);
      c.Disc(20, 20, 1.8, ink::kRed);
      break;
    }
    case 4: {  // a desk telephone
      const Rgb body{51, 102, 153}, dark{0, 51, 102};
      c.Polygon({{6, 36}, {10, 20}, {30, 20}, {34, 36}}, dark);
      c.Polygon({{7.2, 35}, {10.8, 21}, {29.2, 21}, {32.8, 35}}, body);
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) c.Rect(14.5 + k * 4, 24 + r * 3.5, 17 + k * 4, 26 + r * 3.5, ink::kPaper);
      // The handset resting on top.
      c.Polyline({{6, 17}, {9, 11}, {31, 11}, {34, 17}}, 5, dark);
      // The same path again with a thinner pen, so the darker stroke remains as an outline.
      c.Polyline({{6, 17}, {9, 11}, {31, 11}, {34, 17}}, 2.6, body);
      c.Ellipse(7, 17.5, 4.5, 2.8, dark);
      c.Ellipse(33, 17.5, 4.5, 2.8, dark);
      break;
    }
    // Also taken for an index outside 0 to 4. The order runs from back to front: the inside of the
    // tray, the sheet, then the front panel that hides the inside's lower edge.
    default: {  // a letter tray holding a sheet
      const Rgb tray{0, 102, 153}, rim{0, 51, 102}, inside{102, 153, 204};
      c.Polygon({{8, 18}, {32, 18}, {37, 26}, {3, 26}}, inside);
      Sheet(c, 10, 8, 30, 24, false);
      TextLines(c, 13, 11, 27, 22, 3);
      c.Polygon({{2, 24}, {38, 24}, {36, 35}, {4, 35}}, rim);
      c.Polygon({{3.5, 25.5}, {36.5, 25.5}, {34.8, 33.8}, {5.2, 33.8}}, tray);
      c.Rect(15, 28, 25, 31, rim);
      break;
    }
  }
}

// A stack of paper with the feed direction: short edge first, or long edge first.
void DrawFeed(Canvas& c, int longEdge) {
  const double w = longEdge ? 28 : 18, h = longEdge ? 18 : 26;
  // The extra 1 to the left makes room for the sheets behind, which stick out up to 3.2 on the
  // right. For the long edge x0 is 5 and the stack ends at 36.2.
  const double x0 = (40 - w) / 2 - 1, y0 = longEdge ? 15 : 9;
  // Counts down so that the rearmost sheet is painted first and the top one, at offset 0 and in
  // the brighter paper colour, last.
  for (int i = 4; i >= 0; --i) {
    const double dx = i * 0.8, dy = i * 1.4;
    c.Rect(x0 + dx, y0 + dy, x0 + w + dx, y0 + h + dy, ink::kOutline);
    c.Rect(x0 + dx + 1, y0 + dy + 1, x0 + w + dx - 1, y0 + h + dy - 1, i ? ink::kPale : ink::kPaper);
  }
  TextLines(c, x0 + 3, y0 + 3, x0 + w - 3, y0 + h - 3, 3);
  // Starts one above the stack and points to the top of the icon, so its length follows y0: 14 to
  // 1 for long edge, 8 to 1 for short edge.
  Arrow(c, 20, y0 - 1, 20, 1, 2.2, 5, ink::kBlue);
}

// 0 general documents, 1 photographs, 2 web pages, 3 presentations.
void DrawPrintMode(Canvas& c, int index) {
  switch (index) {
    case 0: {
      Sheet(c, 7, 3, 33, 37);
      StrokeText(c, 10, 6, "A", 8, 1.8, ink::kOutline);
      TextLines(c, 18, 7, 30, 14, 3);
      TextLines(c, 10, 17, 30, 20, 3);
      // The three bars share the base at y = 34 and differ in their top edge.
      c.Rect(10, 23, 13, 34, ink::kRed);
      c.Rect(14, 27, 17, 34, ink::kBlue);
      c.Rect(18, 25, 21, 34, ink::kGreen);
      c.Gradient(23, 23, 31, 34, Rgb{102, 153, 255}, Rgb{255, 204, 102}, true);
      break;
    }
    case 1: {
      c.Rect(3, 6, 37, 34, ink::kOutline);
      c.Gradient(4, 7, 36, 26, Rgb{51, 102, 204}, Rgb{204, 229, 255}, true);
      c.Disc(28, 13, 3.5, ink::kYellow);
      c.Polygon({{4, 27}, {14, 13}, {20, 21}, {24, 17}, {36, 28}, {36, 33}, {4, 33}}, Rgb{102, 102, 153});
      // The snow cap shares its top point (14, 13) with the left peak, so the two must be moved
      // together.
      c.Polygon({{12.2, 15.5}, {14, 13}, {15.8, 15.4}, {14, 16.5}}, ink::kPaper);
      c.Rect(4, 28, 36, 33, ink::kGreen);
      // A flat triangle on top of the green strip raises the horizon by 2 in the middle.
      c.Polygon({{4, 28}, {20, 26}, {36, 28}}, ink::kGreen);
      break;
    }
    case 2: {
      c.Rect(3, 5, 37, 35, ink::kOutline);
      c.Rect(4, 6, 36, 34, ink::kPaper);
      c.Rect(4, 6, 36, 10, ink::kBlue);
      c.Rect(31, 7, 35, 9, ink::kPaper);
      c.Rect(6, 11.5, 34, 14, ink::kLight);
      // A globe.
      c.Disc(20, 24.5, 8.5, Rgb{51, 153, 255});
      // The corners of the land shapes lie within the globe's radius of 8.5. Nothing clips them,
      // so a corner moved outwards would spill over the rim.
      c.Polygon({{14, 19}, {19, 18}, {21, 22}, {17, 25}, {18, 29}, {14, 27}, {12.5, 23}}, ink::kGreen);
      c.Polygon({{22, 18}, {26, 19.5}, {28, 24}, {24, 25}, {23, 22}}, ink::kGreen);
      c.Polygon({{22, 28}, {26, 27}, {25, 31}, {21.5, 31.5}}, ink::kGreen);
      c.Ring(20, 24.5, 8.5, 0.8, ink::kNavy);
      break;
    }
    default: {
      c.Rect(2, 7, 38, 33, ink::kOutline);
      c.Rect(3, 8, 37, 32, ink::kPaper);
      c.Rect(3, 8, 37, 12, ink::kOrange);
      c.Rect(6, 28, 34, 29, ink::kOutline);
      c.Rect(8, 20, 12, 28, ink::kRed);
      c.Rect(14, 16, 18, 28, ink::kGreen);
      c.Rect(20, 22, 24, 28, ink::kBlue);
      c.Rect(26, 14, 30, 28, ink::kYellow);
      c.Rect(26, 14, 30, 15, Rgb{204, 153, 0});
      // The first four points stand over the centres of the bars, x = 10, 16, 22 and 28; the last
      // runs on past them.
      c.Polyline({{10, 18}, {16, 14}, {22, 19}, {28, 12}, {33, 14}}, 1.2, ink::kInkMagenta);
      break;
    }
  }
}

// RGB: three light discs adding up to white; CMYK: three ink discs whose
// overlaps darken to black.
void DrawColourHandling(Canvas& c, int cmyk) {
  const double r = 8.5;
  // The centres are 9 to 9.7 apart, less than two radii, so each pair overlaps, and all three
  // discs share a middle area.
  const Point a{13.5, 11}, b{22.5, 11}, d{18, 19.5};
  // The callback decides point by point: it stores a colour in out and returns true, or returns
  // false to leave the background. The box encloses the three discs, which span 5 to 31 across and
  // 2.5 to 28 down.
  c.Fill(0, 0, 36, 32, [&](double x, double y, Rgb* out) {
    const bool p = InDisc(x, y, a.x, a.y, r), q = InDisc(x, y, b.x, b.y, r), s = InDisc(x, y, d.x, d.y, r);
    if (!p && !q && !s) return false;
    if (!cmyk) {
      // Red, green and blue light; red with blue kept off pure magenta.
      if (p && q && s)
        *out = ink::kPaper;
      else if (p && q)
        *out = Rgb{255, 255, 0};
      else if (q && s)
        *out = Rgb{0, 255, 255};
      else if (p && s)
        *out = Rgb{204, 0, 204};
      else
        *out = p ? Rgb{255, 0, 0} : q ? Rgb{0, 204, 0} : Rgb{0, 0, 255};
    } else {
      // Cyan, magenta and yellow ink.
      const int n = p + q + s;
      // The triple overlap has to be tested before the pairs, since p && q is true there as well.
      if (n == 3)
        *out = ink::kBlack;
      else if (p && q)
        *out = Rgb{51, 51, 204};
      else if (p && s)
        *out = Rgb{0, 153, 51};
      else if (q && s)
        *out = Rgb{204, 0, 0};
      else
        *out = p ? Rgb{0, 204, 255} : q ? ink::kInkMagenta : Rgb{255, 255, 0};
    }
    return true;
  });
  // The rims follow the fill, so each circle stays visible in full across the overlaps.
  const Rgb rim = cmyk ? ink::kDark : ink::kOutline;
  c.Ring(a.x, a.y, r, 0.6, rim);
  c.Ring(b.x, b.y, r, 0.6, rim);
  c.Ring(d.x, d.y, r, 0.6, rim);
  if (cmyk) {
    // This corner lies clear of the discs: its nearest point to the lower one is about 10.6 from
    // that centre, against a radius of 8.5.
    c.Rect(28, 23, 35, 30, ink::kBlack);  // and black, the K
    StrokeText(c, 29.8, 24.2, "K", 4.6, 0.9, ink::kPaper);
  }
}

// A black letter printed over a cyan field without cutting it out.
void DrawOverprint(Canvas& c, int) {
  c.Rect(3, 5, 25, 27, Rgb{0, 153, 204});
  c.Rect(4, 6, 24, 26, ink::kCyan);
  // Drawn last, straight over the field. At height 20 from y = 9 the letter reaches 29, two below
  // the field's lower edge.
  StrokeText(c, 12, 9, "A", 20, 4.2, ink::kBlack);
}

}  // namespace imagegen
