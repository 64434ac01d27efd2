// A drawing surface for the module's pictures. Coordinates are in picture
// pixels (floats); the surface keeps `scale` samples per pixel on each axis so
// that slanted edges come out smooth where they meet other drawn colours,
// while the edge towards the transparent background stays hard.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace imagegen {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(Rgb, Rgb) = default;
};

struct Point {
  double x = 0, y = 0;
};

// Pure magenta: the colour a dialog leaves transparent.
inline constexpr Rgb kMagenta{255, 0, 255};

Rgb Mix(Rgb a, Rgb b, double t);  // t = 0 gives a, 1 gives b

class Canvas {
 public:
  // transparent: starts fully transparent (magenta when stored); otherwise
  // starts filled with `fill`.
  Canvas(int width, int height, int scale, bool transparent, Rgb fill = {});

  int width() const { return columns; }
  int height() const { return rows; }

  void Rect(double x0, double y0, double x1, double y1, Rgb c);
  // Inner outline of the rectangle, `w` pixels wide.
  void Frame(double x0, double y0, double x1, double y1, double w, Rgb c);
  // Vertical (top to bottom) or horizontal (left to right) blend.
  void Gradient(double x0, double y0, double x1, double y1, Rgb from, Rgb to, bool vertical);
  void Ellipse(double cx, double cy, double rx, double ry, Rgb c);
  void Disc(double cx, double cy, double r, Rgb c) { Ellipse(cx, cy, r, r, c); }
  // Ring between radius r - w and r.
  void Ring(double cx, double cy, double r, double w, Rgb c);
  void Polygon(const std::vector<Point>& points, Rgb c);
  // A stroke of width w with round ends (square ends when !round).
  void Line(double x0, double y0, double x1, double y1, double w, Rgb c, bool round = true);
  void Polyline(const std::vector<Point>& points, double w, Rgb c, bool closed = false);
  // Dashed straight line: dash and gap lengths in pixels.
  void Dashed(double x0, double y0, double x1, double y1, double w, double dash, double gap, Rgb c);
  // Circular arc from angle a0 to a1 (degrees, 0 = right, 90 = down).
  void Arc(double cx, double cy, double r, double a0, double a1, double w, Rgb c);
  // Paints each sample of the box for which `colour` gives a colour.
  void Fill(double x0, double y0, double x1, double y1,
            const std::function<bool(double x, double y, Rgb* colour)>& colour);
  // Makes the area transparent again (punched holes, cut-outs).
  void ClearRect(double x0, double y0, double x1, double y1);
  void ClearDisc(double cx, double cy, double r);

  // Picture pixels, top-down: each pixel is the mean of its samples that are
  // not transparent; `opaque` is false where at least half are transparent.
  void Resolve(std::vector<Rgb>* pixels, std::vector<bool>* opaque) const;

 private:
  template <typename Inside>
  void Paint(double x0, double y0, double x1, double y1, Rgb c, Inside inside, bool clear = false);

  int columns, rows, scale;
  std::vector<Rgb> samples;
  std::vector<std::uint8_t> drawn;  // 1 where a sample holds a drawn colour
};

}  // namespace imagegen
