// A fixed-capacity list of 8-bit strings, held as one MultiSz inside the object.
// It never allocates: users keep lists as local objects for one request.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dezariz {

// Copies the whole MultiSz at source (closing NUL included) to destination when
// it fits in capacity bytes, and stores the number of strings in *count when
// count is given. Returns the copy's closing NUL, or null when nothing was
// written (null pointers, or too little room: there are no partial copies).
char* CopyMultiSz(char* destination, const char* source, std::size_t capacity, std::int32_t* count);

class StringList {
 public:
  static constexpr std::size_t kCapacity = 3072;  // bytes, closing NUL included

  // Holds the strings of multiSz, or nothing when it is null, empty or too long.
  explicit StringList(const char* multiSz = nullptr);
  StringList(const StringList&) = delete;  // cursor and tail point into the own buffer
  StringList& operator=(const StringList&) = delete;

  // The slot order of the virtual operations is fixed; derived lists take the
  // same slots and append new ones after GetAt.
  virtual ~StringList();
  virtual const char* Next();
  virtual bool Add(const char* text);
  virtual bool Contains(const char* text) const;
  virtual bool AppendMultiSz(const char* multiSz);
  virtual const char* GetAt(std::int32_t index) const;

  void Clear();
  const char* First();
  bool EqualsMultiSz(const char* multiSz) const;

  // A list destroyed through delete lives in a guarded memory block; its
  // storage goes back through MemBlockFree.
  static void operator delete(void* storage) noexcept;

  // Read-only views for checks of the invariants.
  const char* Buffer() const { return buffer; }
  std::int32_t Count() const { return count; }
  const char* Cursor() const { return cursor; }
  const char* Tail() const { return tail; }

 protected:
  // A list whose buffer is left as it is, for a derived list that fills and
  // zeroes it itself: count 0, cursor and tail on the first byte.
  struct Unfilled {};
  explicit StringList(Unfilled) : count(0), cursor(buffer), tail(buffer) {}

  std::size_t Used() const { return static_cast<std::size_t>(tail - buffer); }

  // Copies a MultiSz whose first string is not empty into a list whose count
  // is 0 and whose buffer holds no string: sets count (strings) and tail and
  // yields the bytes taken. One that does not fit leaves the list empty, the
  // bytes it wrote zero again, and yields 0. Bytes after the copy are left as
  // they were.
  std::size_t Fill(const char* multiSz);

  // Invariants: buffer holds the strings, each with its NUL, then the closing
  // NUL at tail; every byte after tail is zero; tail is at most the last byte.
  char buffer[kCapacity];
  std::int32_t count;  // items held: strings here, items in derived lists
  char* cursor;        // the string that First or Next last reached
  char* tail;

  friend struct ListLayout;
};

}  // namespace dezariz
