// NUL scanning sixteen bytes at a time, and small copies, compares and fills,
// for the lists and the short texts of the requests: the C runtime's byte
// loops behind an import thunk cost more than the work for such texts.
//
// Memory that is not the module's own is read in 16-byte blocks that never
// straddle a page: aligned blocks, or an unaligned one whose 16 bytes lie in
// the page its first byte lies in. Every block read holds at least one byte up
// to the text's terminator, so no read reaches a page that the text does not
// touch. The loads may cover bytes around the text in the same page, which is
// why these functions are kept out of AddressSanitizer's view; their results
// are checked by the list tests, the page-end tests and the fuzzer instead.
#pragma once

#if defined(__x86_64__)
#include <emmintrin.h>
#else
// Elsewhere (Arm64) SIMDe gives the same intrinsics, each mapped to NEON, so
// one text serves both targets.
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/sse2.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#define DEZARIZ_WHOLE_BLOCK_READS __attribute__((no_sanitize_address))

namespace dezariz::nul_scan {

inline constexpr std::uintptr_t kBlock = 16;
// The smallest page of both targets; larger pages are multiples of it.
inline constexpr std::uintptr_t kPage = 4096;

// Bit i is set when byte i of the block is NUL.
inline unsigned NulBits(__m128i block) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
}

DEZARIZ_WHOLE_BLOCK_READS inline __m128i AlignedBlock(std::uintptr_t address) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(address));
}

// Only for an address at least 16 bytes before the end of its page.
DEZARIZ_WHOLE_BLOCK_READS inline __m128i UnalignedBlock(std::uintptr_t address) {
  // Opaque to the optimiser: the block may run past the object the text lies
  // in, which its bounds check would take for a fault when the text is a
  // literal it can see.
  __asm__("" : "+r"(address));
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(address));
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

// strlen for a text anywhere in memory. A text of up to 15 characters costs
// one load wherever it starts in its block, as the host's model names do;
// only a text starting in the last 15 bytes of a page is measured from the
// aligned block holding its first byte, which may take a second block.
DEZARIZ_WHOLE_BLOCK_READS inline std::size_t TextLength(const char* text) {
  const auto start = reinterpret_cast<std::uintptr_t>(text);
  std::uintptr_t block;
  unsigned bits;
  // Expected, so that the short text's path is the straight one.
  if (__builtin_expect((start & (kPage - 1)) <= kPage - kBlock, 1)) {
    bits = NulBits(UnalignedBlock(start));
    if (bits != 0) return static_cast<std::size_t>(__builtin_ctz(bits));
    // The block holding start + 16: its bytes before that one are the text's.
    block = (start + kBlock) & ~(kBlock - 1);
  } else {
    block = start & ~(kBlock - 1);
    bits = NulBits(AlignedBlock(block)) >> (start - block);
    if (bits != 0) return static_cast<std::size_t>(__builtin_ctz(bits));
    block += kBlock;
  }
  for (;;) {
    bits = NulBits(AlignedBlock(block));
    if (bits != 0) return block - start + static_cast<std::size_t>(__builtin_ctz(bits));
    block += kBlock;
  }
}

// memcpy of at most 16 bytes without a library call: overlapping fixed-size
// moves, which read and write only the n bytes themselves. Fixed-size moves
// here are the compiler's builtins: under _FORTIFY_SOURCE the C header's
// memcpy is a checking wrapper, which checks nothing at a constant size but
// which clang counted against inlining these helpers into the requests.
inline void CopySmall(char* destination, const char* source, std::size_t n) {
  if (n >= 8) {
    std::uint64_t head, end;
    __builtin_memcpy(&head, source, 8);
    __builtin_memcpy(&end, source + n - 8, 8);
    __builtin_memcpy(destination, &head, 8);
    __builtin_memcpy(destination + n - 8, &end, 8);
  } else if (n >= 4) {
    std::uint32_t head, end;
    __builtin_memcpy(&head, source, 4);
    __builtin_memcpy(&end, source + n - 4, 4);
    __builtin_memcpy(destination, &head, 4);
    __builtin_memcpy(destination + n - 4, &end, 4);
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

// memcmp(a, b, n) == 0 without a library call; reads only the n bytes of each.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= kBlock) {
    for (std::size_t i = 0; i + kBlock < n; i += kBlock) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) != 0xFFFF) return false;
    }
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n - kBlock));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n - kBlock));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xFFFF;
  }
  std::uint64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // overlapping fixed-size loads, as in CopySmall
  if (n >= 8) {
    __builtin_memcpy(&x0, a, 8);
    __builtin_memcpy(&x1, a + n - 8, 8);
    __builtin_memcpy(&y0, b, 8);
    __builtin_memcpy(&y1, b + n - 8, 8);
  } else if (n >= 4) {
    __builtin_memcpy(&x0, a, 4);
    __builtin_memcpy(&x1, a + n - 4, 4);
    __builtin_memcpy(&y0, b, 4);
    __builtin_memcpy(&y1, b + n - 4, 4);
  } else if (n != 0) {
    x0 = static_cast<unsigned char>(a[0]) | static_cast<unsigned char>(a[n / 2]) << 8;
    x1 = static_cast<unsigned char>(a[n - 1]);
    y0 = static_cast<unsigned char>(b[0]) | static_cast<unsigned char>(b[n / 2]) << 8;
    y1 = static_cast<unsigned char>(b[n - 1]);
  }
  return ((x0 ^ y0) | (x1 ^ y1)) == 0;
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

inline std::uint64_t Popcount64(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return (x * 0x0101010101010101u) >> 56;
}

// Zeroes n bytes without a library call. For the lists' 3 KB buffers on the
// stack the string store instruction was the fastest form measured here (about
// a third of the time of a loop of 16-byte stores, and faster than the
// runtime's memset under Wine), and it needs no CPU feature test.
inline void ZeroBytes(char* destination, std::size_t n) {
  const std::uint64_t none = 0;
#if defined(__x86_64__)
  if (n >= 256) {
    asm volatile("rep stosb" : "+D"(destination), "+c"(n) : "a"(0) : "memory");
  } else if (n >= 16) {
#else
  // No string store on Arm64: the 16-byte stores below for every size.
  if (n >= 16) {
#endif
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t i = 0; i + 16 < n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + n - 16), zero);
  } else if (n >= 8) {  // overlapping fixed-size stores, as in CopySmall
    __builtin_memcpy(destination, &none, 8);
    __builtin_memcpy(destination + n - 8, &none, 8);
  } else if (n >= 4) {
    __builtin_memcpy(destination, &none, 4);
    __builtin_memcpy(destination + n - 4, &none, 4);
  } else if (n != 0) {
    destination[0] = destination[n / 2] = destination[n - 1] = '\0';
  }
}

// Per byte, the lane of the byte before it: the block shifted up by one byte,
// with the last byte of the block before in lane 0 (carry holds it there).
inline __m128i BytesBefore(__m128i block, __m128i carry) { return _mm_or_si128(_mm_slli_si128(block, 1), carry); }
inline __m128i CarryOf(__m128i block) { return _mm_srli_si128(block, 15); }

// Four blocks' byte masks (from comparisons) as one word of bits, block 0 in the low bits.
inline std::uint64_t MaskBits64(__m128i mask0, __m128i mask1, __m128i mask2, __m128i mask3) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(mask0))) |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(mask1))) << 16 |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(mask2))) << 32 |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(mask3))) << 48;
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
DEZARIZ_WHOLE_BLOCK_READS inline MultiSzExtent MeasureMultiSz(const char* source, std::size_t limit, char* destination,
                                                              std::size_t* written) {
  const __m128i zero = _mm_setzero_si128();
  const auto start = reinterpret_cast<std::uintptr_t>(source);
  std::uintptr_t block = start & ~(kBlock - 1);

  // The first block holds the bytes from source to the block's end. The
  // closing NUL is a NUL right after another one; the first string is not
  // empty, so it never stands on byte 0.
  const std::size_t headSize = kBlock - (start - block);
  const unsigned headBits = NulBits(AlignedBlock(block)) >> (start - block);
  if (const unsigned closing = headBits & (headBits << 1); closing != 0) {
    const unsigned at = static_cast<unsigned>(__builtin_ctz(closing));
    if (at + 1 > limit) {
      if (written != nullptr) *written = 0;
      return {0, 0, false};
    }
    if (destination != nullptr) CopySmall(destination, source, at);
    return {at, static_cast<std::int32_t>(Popcount16(headBits & ((1u << at) - 1))), true};
  }
  std::size_t position = 0;  // of the current block's first byte, from source
  if (headSize + 1 > limit) {
    if (written != nullptr) *written = 0;
    return {0, 0, false};
  }
  if (destination != nullptr) CopySmall(destination, source, headSize);
  position = headSize;
  block += kBlock;
  unsigned previousNul = (headBits >> (headSize - 1)) & 1u;  // the byte before the block
  std::size_t nuls = Popcount16(headBits);                   // before the current block, less those in laneNuls
  __m128i laneNuls = zero;                                   // per byte lane; flushed into nuls before a lane can wrap
  unsigned laneBlocks = 0;

  for (;;) {
    // Aligned groups of four blocks while no closing NUL is in them and the
    // limit is not near. A 64-byte group never straddles a page either. The
    // test stays in vector registers: a NUL whose byte before is a NUL.
    __m128i carry = _mm_cvtsi32_si128(previousNul != 0 ? 0xFF : 0);
    while ((block & 63) == 0 && position + 64 + 1 <= limit) {
      const __m128i data0 = AlignedBlock(block);
      const __m128i data1 = AlignedBlock(block + 16);
      const __m128i data2 = AlignedBlock(block + 32);
      const __m128i data3 = AlignedBlock(block + 48);
      const __m128i nul0 = _mm_cmpeq_epi8(data0, zero);
      const __m128i nul1 = _mm_cmpeq_epi8(data1, zero);
      const __m128i nul2 = _mm_cmpeq_epi8(data2, zero);
      const __m128i nul3 = _mm_cmpeq_epi8(data3, zero);
      const __m128i closing = _mm_or_si128(_mm_or_si128(_mm_and_si128(nul0, BytesBefore(nul0, carry)),
                                                        _mm_and_si128(nul1, BytesBefore(nul1, CarryOf(nul0)))),
                                           _mm_or_si128(_mm_and_si128(nul2, BytesBefore(nul2, CarryOf(nul1))),
                                                        _mm_and_si128(nul3, BytesBefore(nul3, CarryOf(nul2)))));
      if (_mm_movemask_epi8(closing) != 0) break;  // found block by block below
      if (destination != nullptr) {
        auto* to = reinterpret_cast<__m128i*>(destination + position);
        _mm_storeu_si128(to, data0);
        _mm_storeu_si128(to + 1, data1);
        _mm_storeu_si128(to + 2, data2);
        _mm_storeu_si128(to + 3, data3);
      }
      laneNuls = _mm_sub_epi8(laneNuls, _mm_add_epi8(_mm_add_epi8(nul0, nul1), _mm_add_epi8(nul2, nul3)));
      if ((laneBlocks += 4) >= 252) {
        nuls += LaneSum(laneNuls);
        laneNuls = zero;
        laneBlocks = 0;
      }
      carry = CarryOf(nul3);
      position += 64;
      block += 64;
    }
    previousNul = static_cast<unsigned>(_mm_cvtsi128_si32(carry)) & 1u;

    const __m128i data = AlignedBlock(block);
    const __m128i nul = _mm_cmpeq_epi8(data, zero);
    const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(nul));
    if (const unsigned closing = bits & ((bits << 1) | previousNul); closing != 0) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(closing));
      const std::size_t length = position + at;
      if (length + 1 > limit) break;
      const std::size_t strings = nuls + LaneSum(laneNuls) + Popcount16(bits & ((1u << at) - 1));
      if (destination != nullptr) CopySmall(destination + position, source + position, at);
      return {length, static_cast<std::int32_t>(strings), true};
    }
    // No closing NUL in this block: it lies at position + 16 or later.
    if (position + kBlock + 1 > limit) break;
    if (destination != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + position), data);
    laneNuls = _mm_sub_epi8(laneNuls, nul);
    if (++laneBlocks >= 252) {
      nuls += LaneSum(laneNuls);
      laneNuls = zero;
      laneBlocks = 0;
    }
    previousNul = bits >> 15;
    position += kBlock;
    block += kBlock;
  }
  if (written != nullptr) *written = position;
  return {0, 0, false};
}

}  // namespace dezariz::nul_scan
