/*
 * Turns rows of RGB bytes into a complete PNG in memory and hands it to WriteWholeFile. EncodePng
 * lays out the rows, compresses them and wraps the result in chunks through PutChunk, which adds
 * each chunk's length and checksum. With DEZARIZ_HOST_ZLIB set, zlib compresses and computes the
 * CRC; otherwise Stored and Crc32 build the same container uncompressed.
 */
#include "host/png_writer.h"

#include "host/files.h"

#ifdef DEZARIZ_HOST_ZLIB
#include <zlib.h>
#else
#include <algorithm>
#endif

namespace host {
namespace {

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

#ifndef DEZARIZ_HOST_ZLIB
// The register starts as all ones and is inverted at the end, as PNG's CRC-32 requires.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t n) {
  static const auto table = [] {
    std::vector<std::uint32_t> t(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = ~0u;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Stored deflate blocks, each up to 64 KiB, behind zlib's header.
std::vector<std::uint8_t> Stored(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    // Adler-32 of the uncompressed bytes: reducing at each step keeps both sums below 65521, so b
    // << 16 fits later.
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  std::size_t at = 0;
  // The body runs once even for empty input, since the stream needs a final block. 70000 bytes
  // give blocks of 65535 and 4465, and only the second is marked final.
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(n & 0xFF);
    z.push_back(n >> 8);
    // The length is repeated as its one's complement, low byte first, which inflaters check.
    z.push_back(~n & 0xFF);
    z.push_back((~n >> 8) & 0xFF);
    z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
    at += n;
  } while (at < raw.size());
  PutBe32(z, (b << 16) | a);
  return z;
}
#endif

void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
  PutBe32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers type and data but not the length, so its start is noted after the length is
  // written.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
#ifdef DEZARIZ_HOST_ZLIB
  PutBe32(out, static_cast<std::uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(data.size() + 4))));
#else
  PutBe32(out, Crc32(out.data() + typeAt, data.size() + 4));
#endif
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const RgbImage& image) {
  std::vector<std::uint8_t> raw;  // each row behind a filter byte of 0
  // The pixels must hold height * stride bytes: rows are copied without padding or a check.
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), image.pixels.begin() + y * stride, image.pixels.begin() + (y + 1) * stride);
  }

  // Level 9: the gallery writes the same few colours over large areas, and
  // stored blocks made a language's gallery a hundred times its zlib size.
#ifdef DEZARIZ_HOST_ZLIB
  uLongf zSize = compressBound(static_cast<uLong>(raw.size()));
  // Sized for the worst case; compress2 then sets zSize to the real length.
  std::vector<std::uint8_t> z(zSize);
  if (compress2(z.data(), &zSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
  z.resize(zSize);
#else
  const std::vector<std::uint8_t> z = Stored(raw);
#endif

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  PutBe32(ihdr, image.width);
  PutBe32(ihdr, image.height);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace
  PutChunk(png, "IHDR", ihdr);
  PutChunk(png, "IDAT", z);
  PutChunk(png, "IEND", {});
  return png;
}

bool WritePng(const std::wstring& path, const RgbImage& image) {
  const std::vector<std::uint8_t> png = EncodePng(image);
  if (png.empty()) return false;
  return WriteWholeFile(path, png.data(), png.size());
}

}  // namespace host
