#include "common/string_list.h"

#include <cstring>

#include "common/memory.h"
#include "common/nul_scan.h"

namespace dezariz {

char* CopyMultiSz(char* destination, const char* source, std::size_t capacity, std::int32_t* count) {
  if (destination == nullptr || source == nullptr) return nullptr;

  nul_scan::MultiSzExtent extent{0, 0, true};
  if (source[0] != '\0') {
    extent = nul_scan::MeasureMultiSz(source, capacity, nullptr, nullptr);
    if (!extent.complete) return nullptr;
  }
  const std::size_t length = extent.length + 1;  // the closing NUL
  if (capacity < length) return nullptr;
  // memmove: a list may be asked to append its own content, which ends where
  // the copy begins.
  std::memmove(destination, source, length);
  if (count != nullptr) *count = extent.strings;
  return destination + length - 1;
}

StringList::StringList(const char* multiSz) : count(0), cursor(buffer), tail(buffer) {
  // The bytes the strings do not take are zeroed once, not cleared beforehand.
  std::size_t used = 0;
  if (multiSz != nullptr && multiSz[0] != '\0') used = Fill(multiSz);
  nul_scan::ZeroBytes(buffer + used, kCapacity - used);
}

std::size_t StringList::Fill(const char* multiSz) {
  std::size_t written = 0;
  const nul_scan::MultiSzExtent extent = nul_scan::MeasureMultiSz(multiSz, kCapacity, buffer, &written);
  if (!extent.complete) {
    nul_scan::ZeroBytes(buffer, written);
    return 0;
  }
  count = extent.strings;
  tail = buffer + extent.length;
  return extent.length;
}

StringList::~StringList() = default;

void StringList::operator delete(void* storage) noexcept { MemBlockFree(storage); }

void StringList::Clear() {
  const std::size_t used = Used();
  count = 0;
  cursor = buffer;
  tail = buffer;
  // Every byte from tail on is zero already.
  nul_scan::ZeroBytes(buffer, used);
}

const char* StringList::First() {
  cursor = buffer;
  return count != 0 ? cursor : nullptr;
}

const char* StringList::Next() {
  const std::size_t n = nul_scan::TextLength(cursor);
  if (n == 0) return nullptr;
  char* end = cursor + n;
  if (end >= tail) return nullptr;
  cursor = end + 1;
  return *cursor != '\0' ? cursor : nullptr;
}

bool StringList::Add(const char* text) {
  if (text == nullptr || text[0] == '\0') return false;
  const std::size_t n = nul_scan::TextLength(text);
  if (Used() + n + 2 > kCapacity) return false;  // text, its NUL, the closing NUL
  nul_scan::CopyBytes(tail, text, n + 1);
  ++count;
  tail += n + 1;
  *tail = '\0';
  return true;
}

bool StringList::Contains(const char* text) const {
  if (text == nullptr || text[0] == '\0') return false;
  for (const char* p = buffer; p < tail; p += nul_scan::TextLength(p) + 1)
    if (nul_scan::SameText(p, text)) return true;
  return false;
}

bool StringList::AppendMultiSz(const char* multiSz) {
  if (multiSz == nullptr) return false;
  // The room starts at tail itself: the copy overwrites the old closing NUL.
  std::int32_t strings = 0;
  char* end = CopyMultiSz(tail, multiSz, kCapacity - Used(), &strings);
  if (end == nullptr) return false;
  tail = end;
  count += strings;
  return true;
}

const char* StringList::GetAt(std::int32_t index) const {
  if (index < 0 || index >= count) return nullptr;
  const char* p = buffer;
  for (std::int32_t i = 0; i < index; ++i) p += nul_scan::TextLength(p) + 1;
  return p;
}

bool StringList::EqualsMultiSz(const char* multiSz) const {
  if (multiSz == nullptr) return false;
  // Reads the strings themselves, not count. Equal strings in the same order
  // are equal bytes up to the list's closing NUL; the first difference comes
  // at the latest at the closing NUL of multiSz, so nothing after it is read.
  for (std::size_t i = 0; i <= Used(); ++i)
    if (buffer[i] != multiSz[i]) return false;
  return true;
}

}  // namespace dezariz
