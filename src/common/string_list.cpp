/*
 * Packs C strings back to back in one fixed buffer, closed by an extra NUL, and walks them with a
 * cursor. tail stands on that closing NUL, so an append starts there and overwrites it, while
 * lookups run from buffer towards tail. An append either fits whole or leaves the list as it was.
 * First rewinds the cursor that Next moves on.
 */
#include "src/common/string_list.h"

#include <cstring>

#include "src/common/memory.h"

namespace dezariz {

char* CopyMultiSz(char* destination, const char* source, std::size_t capacity,
                  std::int32_t* count) {
  if (destination == nullptr || source == nullptr) return nullptr;

  std::int32_t strings = 0;
  std::size_t length = 0;
  while (source[length] != '\0') {
    length += std::strlen(source + length) + 1;
    ++strings;
  }
  // For "a", "bc" the loop leaves length 5 and strings 2; with this byte 6 are copied, and
  // destination + 5, the new closing NUL, is returned.
  ++length;  // the closing NUL

  if (capacity < length) return nullptr;
  // memmove: a list may be asked to append its own content, which ends where
  // the copy begins.
  std::memmove(destination, source, length);
  if (count != nullptr) *count = strings;
  return destination + length - 1;
}

StringList::StringList(const char* multiSz) {
  Clear();
  // A list too long for the buffer leaves the object empty, without telling the caller.
  if (multiSz != nullptr && multiSz[0] != '\0') StringList::AppendMultiSz(multiSz);
}

StringList::~StringList() = default;

void StringList::operator delete(void* storage) noexcept { MemBlockFree(storage); }

void StringList::Clear() {
  count = 0;
  cursor = buffer;
  tail = buffer;
  // KeyedStringList::Load copies no closing NUL and depends on these zeros.
  std::memset(buffer, 0, sizeof buffer);
}

const char* StringList::First() {
  cursor = buffer;
  return count != 0 ? cursor : nullptr;
}

const char* StringList::Next() {
  const std::size_t n = std::strlen(cursor);
  if (n == 0) return nullptr;
  char* end = cursor + n;
  if (end >= tail) return nullptr;
  cursor = end + 1;
  // After the last string the cursor rests on the closing NUL, so further calls return null while
  // the list is unchanged.
  return *cursor != '\0' ? cursor : nullptr;
}

bool StringList::Add(const char* text) {
  if (text == nullptr || text[0] == '\0') return false;
  const std::size_t n = std::strlen(text);
  if (Used() + n + 2 > kCapacity) return false;  // text, its NUL, the closing NUL
  std::memcpy(tail, text, n + 1);
  ++count;
  tail += n + 1;
  *tail = '\0';
  return true;
}

bool StringList::Contains(const char* text) const {
  if (text == nullptr || text[0] == '\0') return false;
  for (const char* p = buffer; p < tail; p += std::strlen(p) + 1)
    if (std::strcmp(p, text) == 0) return true;
  return false;
}

bool StringList::AppendMultiSz(const char* multiSz) {
  if (multiSz == nullptr) return false;
  // The room starts at tail itself: the copy overwrites the old closing NUL.
  std::int32_t strings = 0;
  char* end = CopyMultiSz(tail, multiSz, kCapacity - Used(), &strings);
  if (end == nullptr) return false;
  // An empty MultiSz succeeds too: tail stays put and count grows by 0.
  tail = end;
  count += strings;
  return true;
}

const char* StringList::GetAt(std::int32_t index) const {
  if (index < 0 || index >= count) return nullptr;
  const char* p = buffer;
  for (std::int32_t i = 0; i < index; ++i) p += std::strlen(p) + 1;
  return p;
}

bool StringList::EqualsMultiSz(const char* multiSz) const {
  if (multiSz == nullptr) return false;
  if (buffer[0] == '\0') return multiSz[0] == '\0';
  const char* mine = buffer;
  const char* theirs = multiSz;
  // Reads the strings themselves, not count.
  while (*mine != '\0') {
    if (std::strcmp(mine, theirs) != 0) return false;  // also when theirs ran out
    mine += std::strlen(mine) + 1;
    theirs += std::strlen(theirs) + 1;
  }
  // Against "a", "b", "c" a list of "a", "b" stops with theirs on "c", so a mere prefix is not
  // equal.
  return *theirs == '\0';
}

}  // namespace dezariz
