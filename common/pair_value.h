// A key's value in a MultiSz of keyword/value pairs, read from the MultiSz
// where it lies, in one pass and without a list: the answer that ValueOf
// gives on a pair-mode KeyedStringList of the given capacity loaded from it.
//
// Blocks are read as the lists' measuring reads them (nul_scan.h): aligned
// ones, and unaligned ones only inside the page of their first byte, never a
// block past the one holding byte capacity - 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/nul_scan.h"  // and the SSE2 intrinsics, native or mapped to NEON

namespace dezariz {
namespace pair_value_parts {

// A key's bytes, NUL included, padded to whole blocks for vector compares.
template <std::size_t N>
struct PairKey {
  static_assert(N >= 2 && N <= 32, "a key of 1 to 31 characters");
  static constexpr std::size_t kBytes = N;
  alignas(16) char bytes[32];
};

// Whether the string at `string` is the key (N bytes with its NUL). Inside the
// string's page whole blocks are compared; near its end, byte by byte up to
// the first difference, so that no byte past the host's string is read there.
template <std::size_t N>
DEZARIZ_WHOLE_BLOCK_READS inline bool IsKey(const char* string, const PairKey<N>& key) {
  using nul_scan::kBlock;
  using nul_scan::kPage;
  constexpr std::size_t kReach = N > kBlock ? N : kBlock;
  const auto at = reinterpret_cast<std::uintptr_t>(string);
  if ((at & (kPage - 1)) > kPage - kReach) return nul_scan::SameText(string, key.bytes);
  const __m128i head = nul_scan::UnalignedBlock(at);
  const auto headEqual = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(head, _mm_load_si128(reinterpret_cast<const __m128i*>(key.bytes)))));
  if constexpr (N <= kBlock) {
    constexpr unsigned kMask = N == kBlock ? 0xFFFFu : (1u << N) - 1;
    return (headEqual & kMask) == kMask;
  } else {
    const __m128i end = nul_scan::UnalignedBlock(at + N - kBlock);
    const auto endEqual = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(end, _mm_loadu_si128(reinterpret_cast<const __m128i*>(key.bytes + N - kBlock)))));
    return (headEqual & endEqual) == 0xFFFFu;
  }
}

}  // namespace pair_value_parts

using pair_value_parts::PairKey;

// The key for PairValue, made at compile time from a literal.
template <std::size_t N>
constexpr PairKey<N> MakePairKey(const char (&key)[N]) {
  PairKey<N> padded{};
  for (std::size_t i = 0; i < N; ++i) padded.bytes[i] = key[i];
  return padded;
}

// The value of key in multiSz read as pairs (keyword, value, keyword, ...),
// as a pair-mode KeyedStringList of `capacity` bytes built from multiSz
// yields it, but pointing into multiSz: the string after the first string
// equal to key when that one stands at an even position (the closing empty
// string when it is the last); null when it first stands at an odd position
// (a value), when no string is the key, and when multiSz is null, empty or
// longer than capacity bytes with its closing NUL.
template <std::size_t N>
DEZARIZ_WHOLE_BLOCK_READS inline const char* PairValue(const char* multiSz, const PairKey<N>& key,
                                                       std::size_t capacity) {
  using namespace nul_scan;
  // The key, its NUL and the closing NUL at the least.
  if (multiSz == nullptr || multiSz[0] == '\0' || capacity < N + 1) return nullptr;

  const auto start = reinterpret_cast<std::uintptr_t>(multiSz);
  // The closing NUL may stand at offset last at the furthest; a key that
  // could still end before it starts at offset lastKey at the furthest.
  const std::size_t last = capacity - 1;
  const std::size_t lastKey = last - N;
  const __m128i zero = _mm_setzero_si128();

  bool matched = false;         // the first string equal to the key is found
  const char* value = nullptr;  // its value, when it stood at an even position
  unsigned parity = 0;          // of the NULs before the current block, less those in vectorParity
  __m128i vectorParity = zero;  // per byte lane, of the NULs in the groups passed
  unsigned before = 1;          // whether the byte before the block is a NUL: byte 0 starts a string

  // One block, its events in order: a string start holding the key's first
  // byte, or the closing NUL (a NUL right after a NUL). True when the walk
  // ends here, with the answer in `value`.
  auto block = [&](std::uintptr_t address, std::size_t valid) {
    const __m128i data = AlignedBlock(address);
    const auto offset = static_cast<std::ptrdiff_t>(address - start);  // of byte 0; negative for the first block
    unsigned nuls = NulBits(data) & static_cast<unsigned>(valid);
    unsigned firsts = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(data, _mm_set1_epi8(key.bytes[0])))) &
                      static_cast<unsigned>(valid);
    unsigned starts = (nuls << 1) | before;
    if (offset < 0) starts = (nuls << 1) | (1u << -offset);  // the first byte's lane starts the first string
    const unsigned closing = nuls & starts;
    unsigned candidates = matched ? 0 : firsts & starts;
    for (;;) {
      const unsigned events = closing | candidates;
      if (events == 0) break;
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(events));
      if ((closing >> bit) & 1u) return true;
      candidates &= candidates - 1;
      const std::size_t at = static_cast<std::size_t>(offset + static_cast<std::ptrdiff_t>(bit));
      if (at > lastKey || !pair_value_parts::IsKey(multiSz + at, key)) continue;
      matched = true;
      candidates = 0;
      const unsigned index = parity ^ Popcount16(static_cast<unsigned>(_mm_movemask_epi8(vectorParity))) ^
                             Popcount16(nuls & ((1u << bit) - 1));
      if ((index & 1u) == 0) value = multiSz + at + N;  // keys stand at even positions
    }
    parity ^= Popcount16(nuls);
    before = nuls >> 15;
    return false;
  };
  // The bytes of a block up to offset last, as a lane mask.
  auto upToLast = [&](std::uintptr_t address) -> std::size_t {
    const std::size_t reach = start + last - address;
    return reach >= 15 ? 0xFFFFu : (2u << reach) - 1;
  };

  std::uintptr_t address = start & ~(kBlock - 1);
  if (block(address, upToLast(address) & (0xFFFFu << (start - address)))) return matched ? value : nullptr;
  for (;;) {
    address += kBlock;
    if (address > start + last) return nullptr;  // not closed within the capacity
    // Groups of four aligned blocks while none holds an event and all their
    // bytes lie before the capacity's end. The test stays in vector
    // registers: a lane is an event when the byte before it is a NUL and it
    // is a NUL or the key's first byte (after the match, a NUL alone).
    if ((address & 63) == 0 && address + 63 <= start + last) {
      const __m128i wanted = matched ? zero : _mm_set1_epi8(key.bytes[0]);
      __m128i previous = AlignedBlock(address - kBlock);
      while (address + 63 <= start + last) {
        const __m128i data0 = AlignedBlock(address);
        const __m128i data1 = AlignedBlock(address + 16);
        const __m128i data2 = AlignedBlock(address + 32);
        const __m128i data3 = AlignedBlock(address + 48);
        // Each block's bytes before: shifted in for the first, loaded inside the group for the others.
        const __m128i before0 = _mm_or_si128(_mm_slli_si128(data0, 1), _mm_srli_si128(previous, 15));
        const __m128i before1 = UnalignedBlock(address + 15);
        const __m128i before2 = UnalignedBlock(address + 31);
        const __m128i before3 = UnalignedBlock(address + 47);
        const __m128i event0 = _mm_max_epu8(before0, _mm_min_epu8(data0, _mm_xor_si128(data0, wanted)));
        const __m128i event1 = _mm_max_epu8(before1, _mm_min_epu8(data1, _mm_xor_si128(data1, wanted)));
        const __m128i event2 = _mm_max_epu8(before2, _mm_min_epu8(data2, _mm_xor_si128(data2, wanted)));
        const __m128i event3 = _mm_max_epu8(before3, _mm_min_epu8(data3, _mm_xor_si128(data3, wanted)));
        const __m128i least = _mm_min_epu8(_mm_min_epu8(event0, event1), _mm_min_epu8(event2, event3));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(least, zero)) != 0) break;  // resolved block by block below
        vectorParity = _mm_xor_si128(
            vectorParity, _mm_xor_si128(_mm_xor_si128(_mm_cmpeq_epi8(data0, zero), _mm_cmpeq_epi8(data1, zero)),
                                        _mm_xor_si128(_mm_cmpeq_epi8(data2, zero), _mm_cmpeq_epi8(data3, zero))));
        previous = data3;
        address += 64;
      }
      before = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(previous, zero))) >> 15;
      if (address > start + last) return nullptr;
    }
    if (block(address, upToLast(address))) return matched ? value : nullptr;
  }
}

}  // namespace dezariz
