// Writes 24-bit RGB images as PNG files, for the gallery pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // top-down rows of R, G, B
};

// Deflated by zlib (linked statically; stored blocks where there is none);
// empty when zlib fails.
std::vector<std::uint8_t> EncodePng(const RgbImage& image);
bool WritePng(const std::wstring& path, const RgbImage& image);

}  // namespace host
