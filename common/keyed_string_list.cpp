#include "common/keyed_string_list.h"

#include <cstddef>
#include <cstring>

#include "common/nul_scan.h"

namespace dezariz {

// The lists' layout on the module's 64-bit targets: the virtual table pointer,
// then the fields in their fixed order.
struct ListLayout {
  static_assert(sizeof(void*) == 8);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"  // polymorphic, yet a fixed layout
  static_assert(offsetof(StringList, buffer) == 8);
  static_assert(offsetof(StringList, count) == 8 + StringList::kCapacity);
  static_assert(offsetof(StringList, cursor) == 3088);
  static_assert(offsetof(StringList, tail) == 3096);
  static_assert(sizeof(StringList) == 3104);
  static_assert(offsetof(KeyedStringList, separator) == 3104);
  static_assert(sizeof(KeyedStringList) == 3112);
#pragma GCC diagnostic pop
};

KeyedStringList::KeyedStringList(const char* multiSz, char separator) : StringList(Unfilled{}), separator(separator) {
  // Load on a fresh buffer: the bytes the strings do not take are zeroed once.
  std::size_t used = 0;
  if (multiSz != nullptr && multiSz[0] != '\0') used = Fill(multiSz);
  count *= ItemsPerString();
  nul_scan::ZeroBytes(buffer + used, kCapacity - used);
}

bool KeyedStringList::Load(const char* multiSz) {
  Clear();
  foundOffset = kNothingFound;
  if (multiSz == nullptr || multiSz[0] == '\0') return false;
  // The measuring stops once it cannot fit: a huge input costs no more.
  if (Fill(multiSz) == 0) return false;
  count *= ItemsPerString();
  return true;
}

const char* KeyedStringList::Find(const char* key) const {
  if (key == nullptr || buffer[0] == '\0') return nullptr;

  if (separator == '\0') return FindString(key);

  // Every segment of every string: the string's start, and each place right
  // after a separator that is not the string's last character.
  const std::size_t keyLength = std::strlen(key);
  for (const char* string = buffer; string < tail; string += std::strlen(string) + 1) {
    for (const char* segment = string;;) {
      if (std::strncmp(segment, key, keyLength) == 0 && (segment[keyLength] == separator || segment[keyLength] == '\0'))
        return segment;
      const char* next = std::strchr(segment, separator);
      if (next == nullptr || next[1] == '\0') break;
      segment = next + 1;
    }
  }
  return nullptr;
}

// Pair mode: a held string starts at byte 0 and after each NUL before tail;
// only starts whose first byte is the key's are compared.
const char* KeyedStringList::FindString(const char* key) const {
  const char first = key[0];
  if (first == '\0') return nullptr;                           // no held string is empty
  const std::size_t keyBytes = nul_scan::TextLength(key) + 1;  // compared with the NUL
  const __m128i zero = _mm_setzero_si128();
  const __m128i wanted = _mm_set1_epi8(first);
  __m128i laneNuls = zero;                  // NULs of the groups before, per byte lane (at most 4 * 48)
  __m128i carry = _mm_cvtsi32_si128(0xFF);  // byte 0 starts a string
  // Groups of 64 bytes up to the one holding tail: every byte after tail is
  // zero and so never a candidate, and the last group still ends in the buffer.
  static_assert(kCapacity % 64 == 0);
  for (std::size_t at = 0; at <= Used(); at += 64) {
    const auto* group = reinterpret_cast<const __m128i*>(buffer + at);
    const __m128i data0 = _mm_loadu_si128(group);
    const __m128i data1 = _mm_loadu_si128(group + 1);
    const __m128i data2 = _mm_loadu_si128(group + 2);
    const __m128i data3 = _mm_loadu_si128(group + 3);
    const __m128i nul0 = _mm_cmpeq_epi8(data0, zero);
    const __m128i nul1 = _mm_cmpeq_epi8(data1, zero);
    const __m128i nul2 = _mm_cmpeq_epi8(data2, zero);
    const __m128i nul3 = _mm_cmpeq_epi8(data3, zero);
    // A candidate is the key's first byte right after a NUL (or at byte 0);
    // most groups hold no byte equal to the key's first at all.
    const __m128i first0 = _mm_cmpeq_epi8(data0, wanted);
    const __m128i first1 = _mm_cmpeq_epi8(data1, wanted);
    const __m128i first2 = _mm_cmpeq_epi8(data2, wanted);
    const __m128i first3 = _mm_cmpeq_epi8(data3, wanted);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(first0, first1), _mm_or_si128(first2, first3))) != 0) {
      std::uint64_t candidates =
          nul_scan::MaskBits64(_mm_and_si128(first0, nul_scan::BytesBefore(nul0, carry)),
                               _mm_and_si128(first1, nul_scan::BytesBefore(nul1, nul_scan::CarryOf(nul0))),
                               _mm_and_si128(first2, nul_scan::BytesBefore(nul2, nul_scan::CarryOf(nul1))),
                               _mm_and_si128(first3, nul_scan::BytesBefore(nul3, nul_scan::CarryOf(nul2))));
      for (; candidates != 0; candidates &= candidates - 1) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctzll(candidates));
        // A string that matches ends before tail, inside the buffer.
        if (at + bit + keyBytes > kCapacity) break;
        const char* string = buffer + at + bit;
        if (nul_scan::SameBytes(string, key, keyBytes)) {
          const std::uint64_t nuls = nul_scan::MaskBits64(nul0, nul1, nul2, nul3);
          foundOffset = static_cast<std::uint16_t>(at + bit);
          foundIndex = static_cast<std::uint16_t>(nul_scan::LaneSum(laneNuls) +
                                                  nul_scan::Popcount64(nuls & ((std::uint64_t{1} << bit) - 1)));
          return string;
        }
      }
    }
    carry = nul_scan::CarryOf(nul3);
    laneNuls = _mm_sub_epi8(laneNuls, _mm_add_epi8(_mm_add_epi8(nul0, nul1), _mm_add_epi8(nul2, nul3)));
  }
  return nullptr;
}

// The number of strings before string, a string of the buffer (an overriding
// Find may yield one that the base Find did not).
std::size_t KeyedStringList::IndexOf(const char* string) const {
  const auto offset = static_cast<std::size_t>(string - buffer);
  if (offset == foundOffset) return foundIndex;
  std::size_t index = 0;
  for (std::size_t i = 0; i < offset && i < Used(); ++i) index += buffer[i] == '\0';
  return index;
}

const char* KeyedStringList::ValueOf(const char* key) const {
  if (key == nullptr) return nullptr;
  const char* found = Find(key);
  if (found == nullptr) return nullptr;
  const std::size_t keyLength = nul_scan::TextLength(key);
  // In pair mode this is the found string's NUL, which equals separator 0.
  if (found[keyLength] != separator) return nullptr;
  const char* value = found + keyLength + 1;
  if (separator != '\0') return value;

  // Keys stand at even positions; a text first found as a value has none.
  return IndexOf(found) % 2 == 0 ? value : nullptr;
}

bool KeyedStringList::Contains(const char* text) const {
  if (text == nullptr) return false;
  return Find(text) != nullptr;
}

const char* KeyedStringList::Next() {
  const std::size_t n = nul_scan::TextLength(cursor);
  if (n == 0) return nullptr;
  std::size_t step = n;
  if (separator == '\0') {
    // Measured with the value of the first place the text is found, which
    // need not be the string that follows the cursor.
    const char* value = ValueOf(cursor);
    if (value == nullptr) return nullptr;
    step += 1 + nul_scan::TextLength(value);
  }
  // Offsets, not pointers: the step may reach past the buffer's end.
  const std::size_t end = static_cast<std::size_t>(cursor - buffer) + step;
  if (end >= Used()) return nullptr;
  cursor = buffer + end + 1;
  return *cursor != '\0' ? cursor : nullptr;
}

const char* KeyedStringList::GetAt(std::int32_t index) const {
  if (index >= count) return nullptr;
  if (index <= 0) return buffer;
  const int stringsPerEntry = separator == '\0' ? 2 : 1;
  const char* p = buffer;
  for (std::int32_t entry = 0; entry < index; ++entry) {
    for (int s = 0; s < stringsPerEntry; ++s) {
      if (p >= tail) return nullptr;  // would step over the closing NUL
      p += nul_scan::TextLength(p) + 1;
    }
  }
  return p;
}

bool KeyedStringList::Add(const char*) { return false; }
bool KeyedStringList::AppendMultiSz(const char*) { return false; }

}  // namespace dezariz
