// Two small typefaces of the pictures' own: a 5 x 7 pixel face for short
// labels and notices, and a stroke face (capitals and digits on a 4 x 6 grid)
// for the brand mark and the page numbers, which must scale.
#pragma once

#include <string_view>

#include "tools/imagegen/canvas.h"

namespace imagegen {

// Pixel face, 7 cells high (9 with descenders): each set cell becomes a square
// of `cell` pixels. Returns the
// width drawn. Characters without a glyph are left as a blank.
double PixelText(Canvas& canvas, double x, double y, std::string_view text, double cell, Rgb c);
double PixelTextWidth(std::string_view text, double cell);

// Stroke face: `height` is the capital height in pixels, `w` the pen width.
// `angle` turns the text about (x, y) in degrees (180 reads upside down).
void StrokeText(Canvas& canvas, double x, double y, std::string_view text, double height, double w, Rgb c,
                double angle = 0);
double StrokeTextWidth(std::string_view text, double height);

}  // namespace imagegen
