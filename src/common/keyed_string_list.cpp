#include "src/common/keyed_string_list.h"

#include <cstddef>
#include <cstring>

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

KeyedStringList::KeyedStringList(const char* multiSz, char separator)
    : StringList(nullptr), separator(separator) {
  Load(multiSz);
}

bool KeyedStringList::Load(const char* multiSz) {
  Clear();
  if (multiSz == nullptr || multiSz[0] == '\0') return false;

  const std::int32_t perString = separator == '\0' ? 1 : 2;
  std::size_t total = 0;  // the strings with their NULs, without the closing NUL
  std::int32_t items = 0;
  for (const char* p = multiSz; *p != '\0'; p = multiSz + total) {
    total += std::strlen(p) + 1;
    items += perString;
    // Stop measuring once it cannot fit: the answer is the same and the
    // count cannot run away on a huge input.
    if (total + 1 > kCapacity) return false;
  }

  // Clear left the closing NUL and every byte after it zero.
  std::memcpy(buffer, multiSz, total);
  tail = buffer + total;
  count = items;
  return true;
}

const char* KeyedStringList::Find(const char* key) const {
  if (key == nullptr || buffer[0] == '\0') return nullptr;

  if (separator == '\0') {
    for (const char* p = buffer; p < tail; p += std::strlen(p) + 1)
      if (std::strcmp(p, key) == 0) return p;
    return nullptr;
  }

  // Every segment of every string: the string's start, and each place right
  // after a separator that is not the string's last character.
  const std::size_t keyLength = std::strlen(key);
  for (const char* string = buffer; string < tail; string += std::strlen(string) + 1) {
    for (const char* segment = string;;) {
      if (std::strncmp(segment, key, keyLength) == 0 &&
          (segment[keyLength] == separator || segment[keyLength] == '\0'))
        return segment;
      const char* next = std::strchr(segment, separator);
      if (next == nullptr || next[1] == '\0') break;
      segment = next + 1;
    }
  }
  return nullptr;
}

const char* KeyedStringList::ValueOf(const char* key) const {
  if (key == nullptr) return nullptr;
  const char* found = Find(key);
  if (found == nullptr) return nullptr;
  const std::size_t keyLength = std::strlen(key);
  // In pair mode this is the found string's NUL, which equals separator 0.
  if (found[keyLength] != separator) return nullptr;
  const char* value = found + keyLength + 1;
  if (separator != '\0') return value;

  // Keys stand at even positions; a text first found as a value has none.
  std::size_t position = 0;
  for (const char* p = buffer; p != found; p += std::strlen(p) + 1) ++position;
  return position % 2 == 0 ? value : nullptr;
}

bool KeyedStringList::Contains(const char* text) const {
  if (text == nullptr) return false;
  return Find(text) != nullptr;
}

const char* KeyedStringList::Next() {
  const std::size_t n = std::strlen(cursor);
  if (n == 0) return nullptr;
  std::size_t step = n;
  if (separator == '\0') {
    // Measured with the value of the first place the text is found, which
    // need not be the string that follows the cursor.
    const char* value = ValueOf(cursor);
    if (value == nullptr) return nullptr;
    step += 1 + std::strlen(value);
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
      p += std::strlen(p) + 1;
    }
  }
  return p;
}

bool KeyedStringList::Add(const char*) { return false; }
bool KeyedStringList::AppendMultiSz(const char*) { return false; }

}  // namespace dezariz
