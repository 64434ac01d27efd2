// The printer (with and without the tray module), the brand mark and the
// product picture.
#include <cmath>

#include "tools/imagegen/font.h"
#include "tools/imagegen/pictures.h"

namespace imagegen {
namespace {

// Oblique view: the depth of the machine runs up and to the right.
constexpr double kDepthX = 30, kDepthY = -17;

struct BoxFaces {
  Rgb front, top, side, outline;
};

// A box standing with its front bottom left corner at (x, y).
void Block(Canvas& c, double x, double y, double w, double h, const BoxFaces& f, bool top = true) {
  const double dx = kDepthX, dy = kDepthY;
  if (top) {
    c.Polygon({{x, y - h}, {x + w, y - h}, {x + w + dx, y - h + dy}, {x + dx, y - h + dy}}, f.top);
    c.Polyline({{x, y - h}, {x + w, y - h}, {x + w + dx, y - h + dy}, {x + dx, y - h + dy}}, 1, f.outline, true);
  }
  c.Polygon({{x + w, y - h}, {x + w + dx, y - h + dy}, {x + w + dx, y + dy}, {x + w, y}}, f.side);
  c.Polyline({{x + w, y - h}, {x + w + dx, y - h + dy}, {x + w + dx, y + dy}, {x + w, y}}, 1, f.outline, true);
  c.Rect(x, y - h, x + w, y, f.front);
  c.Frame(x - 0.5, y - h - 0.5, x + w + 0.5, y + 0.5, 1, f.outline);
}

constexpr BoxFaces kBody{{238, 238, 238}, {255, 255, 255}, {198, 198, 198}, {68, 68, 68}};
constexpr BoxFaces kModule{{228, 228, 228}, {248, 248, 248}, {188, 188, 188}, {68, 68, 68}};

// A paper cassette front: a recessed slot handle and a paper gauge.
void Cassette(Canvas& c, double x0, double y0, double x1, double y1) {
  c.Rect(x0, y0, x1, y1, Rgb{218, 218, 218});
  c.Frame(x0, y0, x1, y1, 1, Rgb{128, 128, 128});
  const double mx = (x0 + x1) / 2;
  c.Rect(mx - 16, y0 + 5, mx + 16, y0 + 10, Rgb{102, 102, 102});
  c.Rect(mx - 16, y0 + 5, mx + 16, y0 + 6, Rgb{48, 48, 48});
  c.Rect(x1 - 14, y0 + 4, x1 - 6, y1 - 4, ink::kPaper);
  c.Frame(x1 - 14, y0 + 4, x1 - 6, y1 - 4, 1, Rgb{128, 128, 128});
  c.Rect(x1 - 12, y0 + 8, x1 - 8, y1 - 6, ink::kBlue);  // the paper level
}

void Printer(Canvas& c, double x, double floor, bool feet) {
  const double w = 150, h = 84;
  Block(c, x, floor, w, h, kBody);
  const double top = floor - h;
  // Output tray sunk into the top, with a printed sheet lying in it.
  const double ix = x + 16, iw = 96;
  c.Polygon({{ix, top - 3}, {ix + iw, top - 3}, {ix + iw + 22, top - 15}, {ix + 22, top - 15}}, Rgb{88, 88, 88});
  c.Polygon({{ix + 12, top - 5}, {ix + iw - 12, top - 5}, {ix + iw + 6, top - 14}, {ix + 30, top - 14}}, ink::kPaper);
  for (int i = 0; i < 4; ++i) {
    const double t = 0.2 + i * 0.17, ly = top - 5 - 9 * t;
    c.Line(ix + 16 + 18 * t, ly, ix + iw - 24 + 18 * t, ly, 0.8, ink::kMid);
  }
  // Control panel on the right of the front, tilted up.
  c.Polygon({{x + 104, top + 3}, {x + 146, top + 3}, {x + 146, top + 19}, {x + 104, top + 19}}, Rgb{88, 88, 88});
  c.Rect(x + 107, top + 6, x + 127, top + 15, Rgb{153, 204, 255});
  c.Rect(x + 108, top + 8, x + 122, top + 9, ink::kNavy);
  c.Rect(x + 108, top + 11, x + 118, top + 12, ink::kNavy);
  c.Disc(x + 133, top + 8, 2.2, ink::kGreen);
  c.Disc(x + 140, top + 8, 2.2, ink::kOrange);
  c.Disc(x + 133, top + 15, 2.2, ink::kLight);
  c.Disc(x + 140, top + 15, 2.2, ink::kLight);
  // The front cover, with the four toner colours that make it a colour printer.
  c.Rect(x + 4, top + 23, x + w - 4, floor - 30, Rgb{228, 228, 228});
  c.Frame(x + 4, top + 23, x + w - 4, floor - 30, 1, Rgb{153, 153, 153});
  c.Rect(x + 30, top + 25, x + w - 30, top + 28, Rgb{178, 178, 178});  // the grip
  const Rgb toners[4] = {{0, 204, 255}, {204, 0, 153}, {255, 204, 0}, {0, 0, 0}};
  for (int i = 0; i < 4; ++i) c.Rect(x + 10 + i * 7, floor - 40, x + 15 + i * 7, floor - 35, toners[i]);
  PixelText(c, x + 10, top + 6, "TARVEL", 1, ink::kNavy);
  // Tray 1 at the bottom.
  Cassette(c, x + 6, floor - 26, x + w - 6, floor - 4);
  if (feet) {
    c.Rect(x + 8, floor, x + 20, floor + 3, Rgb{48, 48, 48});
    c.Rect(x + w - 20, floor, x + w - 8, floor + 3, Rgb{48, 48, 48});
  }
}

void TrayModule(Canvas& c, double x, double floor) {
  const double w = 150, h = 30;
  Block(c, x, floor, w, h, kModule, false);
  Cassette(c, x + 6, floor - h + 4, x + w - 6, floor - 4);
  c.Rect(x + 8, floor, x + 20, floor + 3, Rgb{48, 48, 48});
  c.Rect(x + w - 20, floor, x + w - 8, floor + 3, Rgb{48, 48, 48});
}

// The emblem: a blue disc with a white T under an orange orbit.
void Emblem(Canvas& c, double cx, double cy, double r, Rgb edge) {
  c.Disc(cx, cy, r, edge);
  c.Disc(cx, cy, r * 0.9, ink::kBlue);
  const double h = r * 1.05;
  c.Line(cx - h * 0.45, cy - h * 0.42, cx + h * 0.45, cy - h * 0.42, r * 0.22, ink::kPaper);
  c.Line(cx, cy - h * 0.42, cx, cy + h * 0.55, r * 0.22, ink::kPaper);
  c.Arc(cx, cy, r * 0.72, 200, 330, r * 0.1, ink::kOrange);
}

}  // namespace

void DrawPrinter(Canvas& c, int trayModules) {
  const double x = 22, floor = 152;
  if (trayModules > 0) {
    // The printer stands on the module, which takes its feet.
    TrayModule(c, x, floor);
    Printer(c, x, floor - 30, false);
  } else {
    Printer(c, x, floor, true);
  }
}

void DrawBrandMark(Canvas& c, int) {
  Emblem(c, 15, 15, 13.5, ink::kNavy);
  StrokeText(c, 34, 7.5, "TARVEL", 15, 3.2, ink::kNavy);
}

void DrawProductPicture(Canvas& c, int) {
  const double w = c.width(), h = c.height();
  c.Gradient(0, 0, w, h, Rgb{0, 38, 92}, Rgb{0, 110, 160}, true);
  // A light sweep across the background.
  c.Fill(0, 0, w, h, [w, h](double x, double y, Rgb* out) {
    const double d = y - (h * 0.78 - x * 0.32) - 10 * std::sin(x / 70);
    if (d < 0 || d > 46) return false;
    const double t = 1 - std::abs(d - 23) / 23;
    *out = Mix(Mix(Rgb{0, 38, 92}, Rgb{0, 110, 160}, y / h), Rgb{120, 200, 230}, 0.35 * t);
    return true;
  });
  c.Rect(0, h - 34, w, h, Rgb{0, 28, 70});
  // Brand mark in the upper left.
  Emblem(c, 52, 52, 26, ink::kPaper);
  StrokeText(c, 90, 37, "TARVEL", 30, 5.5, ink::kPaper);
  // The model family.
  const double nameHeight = 42, nameWidth = StrokeTextWidth("VELTRA 7720", nameHeight);
  StrokeText(c, (w - nameWidth) / 2 + 3, 146 + 3, "VELTRA 7720", nameHeight, 7.5, Rgb{0, 28, 70});
  StrokeText(c, (w - nameWidth) / 2, 146, "VELTRA 7720", nameHeight, 7.5, ink::kPaper);
  const char* line = "COLOR LASER PRINTER";
  const double lineWidth = StrokeTextWidth(line, 16);
  StrokeText(c, (w - lineWidth) / 2, 214, line, 16, 2.6, Rgb{170, 220, 255});
  c.Rect((w - nameWidth) / 2, 204, (w + nameWidth) / 2, 206, ink::kOrange);
  // The trademark notice.
  const char* notice = "Veltra and Tarvel are trademarks of Tarvel Corporation.";
  PixelText(c, (w - PixelTextWidth(notice, 1)) / 2, h - 22, notice, 1, Rgb{200, 220, 240});
}

}  // namespace imagegen
