// NUL scanning sixteen bytes at a time, for the lists and the short texts of
// the requests. The C runtime's byte loops behind an import thunk cost more
// than the work for the texts the host hands over.
//
// Memory that is not the module's own is read with aligned 16-byte loads only.
// An aligned block never straddles a page, and every block read holds at least
// one byte up to the text's terminator, so no read reaches a page that the text
// does not touch. The loads may cover bytes around the text in the same block,
// which is why these functions are kept out of AddressSanitizer's view; their
// results are checked by the list tests and the fuzzer instead.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#define DEZARIZ_WHOLE_BLOCK_READS __attribute__((no_sanitize_address))

namespace dezariz::nul_scan {

inline constexpr std::uintptr_t kBlock = 16;

// Bit i is set when byte i of the block is NUL.
inline unsigned NulBits(__m128i block) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
}

DEZARIZ_WHOLE_BLOCK_READS inline __m128i AlignedBlock(std::uintptr_t address) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(address));
}

// Without POPCNT in the baseline instruction set, the builtin is a library call.
inline unsigned Popcount16(unsigned x) {
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return (x + (x >> 8)) & 0x1Fu;
}

// The sum of the byte lanes of a per-lane counter.
inline std::size_t LaneSum(__m128i counts) {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// strlen for a text anywhere in memory.
DEZARIZ_WHOLE_BLOCK_READS inline std::size_t TextLength(const char* text) {
  const auto start = reinterpret_cast<std::uintptr_t>(text);
  std::uintptr_t block = start & ~(kBlock - 1);
  unsigned bits = NulBits(AlignedBlock(block)) >> (start - block);
  if (bits != 0) return static_cast<std::size_t>(__builtin_ctz(bits));
  for (;;) {
    block += kBlock;
    bits = NulBits(AlignedBlock(block));
    if (bits != 0) return block - start + static_cast<std::size_t>(__builtin_ctz(bits));
  }
}

// memcpy of at most 16 bytes without a library call: overlapping fixed-size
// moves, which read and write only the n bytes themselves.
inline void CopySmall(char* destination, const char* source, std::size_t n) {
  if (n >= 8) {
    std::uint64_t head, end;
    std::memcpy(&head, source, 8);
    std::memcpy(&end, source + n - 8, 8);
    std::memcpy(destination, &head, 8);
    std::memcpy(destination + n - 8, &end, 8);
  } else if (n >= 4) {
    std::uint32_t head, end;
    std::memcpy(&head, source, 4);
    std::memcpy(&end, source + n - 4, 4);
    std::memcpy(destination, &head, 4);
    std::memcpy(destination + n - 4, &end, 4);
  } else if (n != 0) {
    destination[0] = source[0];
    destination[n / 2] = source[n / 2];
    destination[n - 1] = source[n - 1];
  }
}

inline void CopyBytes(char* destination, const char* source, std::size_t n) {
  if (n <= 16) {
    CopySmall(destination, source, n);
  } else {
    std::memcpy(destination, source, n);
  }
}

// Whether two texts are equal, byte for byte.
inline bool SameText(const char* a, const char* b) {
  while (*a == *b) {
    if (*a == '\0') return true;
    ++a;
    ++b;
  }
  return false;
}

// A MultiSz measured up to its closing NUL: the bytes before it and the
// number of strings. complete is false when the closing NUL lies beyond limit
// bytes (the measuring stops there, so a huge input costs no more).
struct MultiSzExtent {
  std::size_t length;
  std::int32_t strings;
  bool complete;
};

// Measures source, and copies what it measured to destination when that is
// not null: one read of the source. The copy is written only up to
// destination + limit - 1; when the MultiSz does not fit, written tells how
// many bytes were written before the measuring stopped. The first string must
// not be empty.
DEZARIZ_WHOLE_BLOCK_READS inline MultiSzExtent MeasureMultiSz(const char* source, std::size_t limit,
                                                            char* destination, std::size_t* written) {
  const auto start = reinterpret_cast<std::uintptr_t>(source);
  std::uintptr_t block = start & ~(kBlock - 1);
  // The first block holds the bytes from source to the block's end.
  std::size_t position = 0;  // of the current block's first byte, from source
  std::size_t size = kBlock - (start - block);
  __m128i data = AlignedBlock(block);
  unsigned bits = NulBits(data) >> (start - block);
  unsigned previousNul = 0;  // the byte before the block is a NUL
  std::size_t nuls = Popcount16(bits);  // up to the current block, with its own
  // NULs of the whole blocks, per byte lane; a lane holds at most 255.
  __m128i laneNuls = _mm_setzero_si128();
  unsigned laneBlocks = 0;

  for (;;) {
    // The closing NUL is a NUL right after another one (the first string is
    // not empty, so it never stands on byte 0).
    const unsigned closing = bits & ((bits << 1) | previousNul);
    if (closing != 0) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(closing));
      const std::size_t length = position + at;
      if (length + 1 > limit) break;
      // The block's NULs count up to the closing one only.
      const std::size_t strings = nuls + LaneSum(laneNuls) - Popcount16(bits) + Popcount16(bits & ((1u << at) - 1));
      if (destination != nullptr) CopySmall(destination + position, source + position, at);
      return {length, static_cast<std::int32_t>(strings), true};
    }
    // No closing NUL in this block: it lies at position + size or later.
    if (position + size + 1 > limit) break;
    if (destination != nullptr) {
      if (size == kBlock) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + position), data);
      } else {
        CopySmall(destination, source, size);
      }
    }
    previousNul = (bits >> (size - 1)) & 1u;
    position += size;
    size = kBlock;
    block += kBlock;
    data = AlignedBlock(block);
    const __m128i nulBytes = _mm_cmpeq_epi8(data, _mm_setzero_si128());
    bits = static_cast<unsigned>(_mm_movemask_epi8(nulBytes));
    laneNuls = _mm_sub_epi8(laneNuls, nulBytes);
    if (++laneBlocks == 255) {
      nuls += LaneSum(laneNuls);
      laneNuls = _mm_setzero_si128();
      laneBlocks = 0;
    }
  }
  if (written != nullptr) *written = position;
  return {0, 0, false};
}

}  // namespace dezariz::nul_scan
