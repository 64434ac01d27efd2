/*
 * Draws shapes into a grid of samples finer than the picture and then averages them down to
 * pixels. The shape methods reduce to Paint, which tests sample centres against a shape, except
 * Fill, which asks a callback for each colour. Both write two parallel arrays, the colours and the
 * drawn flags, and later drawing replaces earlier drawing without blending. Resolve reads both
 * arrays and changes neither, so it can be called at any stage.
 */
#include "tools/imagegen/canvas.h"

#include <algorithm>
#include <cmath>

namespace imagegen {

Rgb Mix(Rgb a, Rgb b, double t) {
  // The channels are widened to int so that v - u may be negative. Halves round away from zero: 0
  // to 255 at t = 0.5 gives 128. Keep t within 0 to 1, or the result may not fit a byte.
  auto f = [t](int u, int v) { return static_cast<std::uint8_t>(std::lround(u + (v - u) * t)); };
  return {f(a.r, b.r), f(a.g, b.g), f(a.b, b.b)};
}

// The size of drawn is taken from samples, so samples must stay declared before drawn in the
// class.
Canvas::Canvas(int width, int height, int scale, bool transparent, Rgb fill)
    : columns(width),
      rows(height),
      scale(scale),
      samples(static_cast<std::size_t>(width * scale) * height * scale, fill),
      drawn(samples.size(), transparent ? 0 : 1) {}

// Visits the samples whose centres lie in the box and inside the shape.
template <typename Inside>
void Canvas::Paint(double x0, double y0, double x1, double y1, Rgb c, Inside inside, bool clear) {
  // The corners may come in either order. The box grows outwards to whole samples and is clipped
  // to the surface: at scale 4, x from 1.3 to 2.1 becomes 5.2 to 8.4 and visits samples 5 to 8.
  const int sw = columns * scale, sh = rows * scale;
  const int sx0 = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) * scale)));
  const int sy0 = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) * scale)));
  const int sx1 = std::min(sw, static_cast<int>(std::ceil(std::max(x0, x1) * scale)));
  const int sy1 = std::min(sh, static_cast<int>(std::ceil(std::max(y0, y1) * scale)));
  for (int sy = sy0; sy < sy1; ++sy) {
    const double y = (sy + 0.5) / scale;
    for (int sx = sx0; sx < sx1; ++sx) {
      const double x = (sx + 0.5) / scale;
      if (!inside(x, y)) continue;
      const std::size_t i = static_cast<std::size_t>(sy) * sw + sx;
      samples[i] = c;
      // Clearing counts through this flag alone; Resolve ignores the colour of a sample whose flag
      // is 0.
      drawn[i] = clear ? 0 : 1;
    }
  }
}

void Canvas::Rect(double x0, double y0, double x1, double y1, Rgb c) {
  Paint(x0, y0, x1, y1, c, [](double, double) { return true; });
}

void Canvas::Frame(double x0, double y0, double x1, double y1, double w, Rgb c) {
  // The strips overlap in the corners, which does not show because they share one colour.
  Rect(x0, y0, x1, y0 + w, c);
  Rect(x0, y1 - w, x1, y1, c);
  Rect(x0, y0, x0 + w, y1, c);
  Rect(x1 - w, y0, x1, y1, c);
}

void Canvas::Gradient(double x0, double y0, double x1, double y1, Rgb from, Rgb to, bool vertical) {
  const int a = static_cast<int>(std::floor((vertical ? y0 : x0) * scale));
  const int b = static_cast<int>(std::ceil((vertical ? y1 : x1) * scale));
  for (int s = a; s < b; ++s) {
    // The first strip gets exactly from and the last exactly to: four strips use t = 0, 1/3, 2/3
    // and 1. A single strip would divide by zero, so it takes from. Strips outside the surface
    // still count, so clipping does not shift the blend.
    const double t = b - a > 1 ? static_cast<double>(s - a) / (b - a - 1) : 0.0;
    const Rgb c = Mix(from, to, t);
    // The inset of 0.01 keeps each strip to one sample: for s = 7, Paint rounds 7.01 down to 7 and
    // 7.99 up to 8. Exact edges could take in a neighbour through rounding error.
    if (vertical)
      Paint(x0, (s + 0.01) / scale, x1, (s + 0.99) / scale, c, [](double, double) { return true; });
    else
      Paint((s + 0.01) / scale, y0, (s + 0.99) / scale, y1, c, [](double, double) { return true; });
  }
}

void Canvas::Ellipse(double cx, double cy, double rx, double ry, Rgb c) {
  Paint(cx - rx, cy - ry, cx + rx, cy + ry, c, [=](double x, double y) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  });
}

void Canvas::Ring(double cx, double cy, double r, double w, Rgb c) {
  // A width of r or more leaves no hole and gives a full disc.
  const double inner = std::max(0.0, r - w);
  Paint(cx - r, cy - r, cx + r, cy + r, c, [=](double x, double y) {
    const double d = std::hypot(x - cx, y - cy);
    return d <= r && d >= inner;
  });
}

void Canvas::Polygon(const std::vector<Point>& p, Rgb c) {
  if (p.size() < 3) return;
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Point& q : p) {
    x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  }
  Paint(x0, y0, x1, y1, c, [&p](double x, double y) {
    bool in = false;  // even-odd rule
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
      // Toggles for each edge crossed to the right of the sample. The first test is false for a
      // horizontal edge, so the division never meets a zero height, and it counts a vertex shared
      // by two edges consistently.
      if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) in = !in;
    }
    return in;
  });
}

void Canvas::Line(double x0, double y0, double x1, double y1, double w, Rgb c, bool round) {
  const double h = w / 2, dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  Paint(std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h, c,
        [=](double x, double y) {
          // t is the sample's place along the segment, 0 at the start and 1 at the end. Square
          // ends reject anything outside that range; round ends clamp it and so measure the
          // distance to the nearer end point. A segment of no length gives a dot of diameter w in
          // both modes.
          double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0.0;
          if (!round && (t < 0 || t > 1)) return false;
          t = std::clamp(t, 0.0, 1.0);
          const double px = x0 + t * dx - x, py = y0 + t * dy - y;
          return px * px + py * py <= h * h;
        });
}

void Canvas::Polyline(const std::vector<Point>& p, double w, Rgb c, bool closed) {
  // Writing i + 1 on the left avoids the unsigned wrap of size() - 1 for an empty list. The round
  // ends of the strokes fill the joints.
  for (std::size_t i = 0; i + 1 < p.size(); ++i) Line(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, w, c);
  if (closed && p.size() > 2) Line(p.back().x, p.back().y, p[0].x, p[0].y, w, c);
}

void Canvas::Dashed(double x0, double y0, double x1, double y1, double w, double dash, double gap, Rgb c) {
  const double len = std::hypot(x1 - x0, y1 - y0);
  if (len <= 0) return;
  const double ux = (x1 - x0) / len, uy = (y1 - y0) / len;
  // dash + gap must be positive for the loop to advance. The last dash is cut at the end point:
  // over 26 pixels with dash 2 and gap 1.5 it runs from 24.5 to 26.
  for (double s = 0; s < len; s += dash + gap) {
    const double e = std::min(len, s + dash);
    Line(x0 + ux * s, y0 + uy * s, x0 + ux * e, y0 + uy * e, w, c, false);
  }
}

void Canvas::Arc(double cx, double cy, double r, double a0, double a1, double w, Rgb c) {
  // About one chord per six degrees, so 180 degrees take 30, but at least eight for short arcs.
  const int steps = std::max(8, static_cast<int>(std::abs(a1 - a0) / 6));
  std::vector<Point> p;
  for (int i = 0; i <= steps; ++i) {
    const double a = (a0 + (a1 - a0) * i / steps) * 3.14159265358979323846 / 180.0;
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  Polyline(p, w, c);
}

void Canvas::Fill(double x0, double y0, double x1, double y1, const std::function<bool(double, double, Rgb*)>& colour) {
  const int sw = columns * scale, sh = rows * scale;
  // The corners must be in ascending order here, unlike in Paint; a reversed box visits no
  // samples.
  for (int sy = std::max(0, static_cast<int>(y0 * scale)); sy < std::min(sh, static_cast<int>(std::ceil(y1 * scale)));
       ++sy)
    for (int sx = std::max(0, static_cast<int>(x0 * scale)); sx < std::min(sw, static_cast<int>(std::ceil(x1 * scale)));
         ++sx) {
      Rgb c;
      if (!colour((sx + 0.5) / scale, (sy + 0.5) / scale, &c)) continue;
      const std::size_t i = static_cast<std::size_t>(sy) * sw + sx;
      samples[i] = c;
      drawn[i] = 1;
    }
}

void Canvas::ClearRect(double x0, double y0, double x1, double y1) {
  Paint(
      x0, y0, x1, y1, {}, [](double, double) { return true; }, true);
}

void Canvas::ClearDisc(double cx, double cy, double r) {
  Paint(
      cx - r, cy - r, cx + r, cy + r, {}, [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; }, true);
}

void Canvas::Resolve(std::vector<Rgb>* pixels, std::vector<bool>* opaque) const {
  pixels->assign(static_cast<std::size_t>(columns) * rows, Rgb{});
  opaque->assign(pixels->size(), false);
  const int sw = columns * scale;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      int n = 0, r = 0, g = 0, b = 0;
      for (int j = 0; j < scale; ++j) {
        for (int i = 0; i < scale; ++i) {
          const std::size_t k = static_cast<std::size_t>(y * scale + j) * sw + x * scale + i;
          if (!drawn[k]) continue;
          ++n, r += samples[k].r, g += samples[k].g, b += samples[k].b;
        }
      }
      const std::size_t at = static_cast<std::size_t>(y) * columns + x;
      // At scale 4 a pixel needs 8 of its 16 samples drawn; below that it keeps the black,
      // non-opaque values assigned at the start. Adding n / 2 before dividing rounds the mean to
      // the nearest value.
      if (2 * n < scale * scale || n == 0) continue;
      (*opaque)[at] = true;
      (*pixels)[at] = {static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
                       static_cast<std::uint8_t>((b + n / 2) / n)};
    }
  }
}

}  // namespace imagegen
