// A StringList read as keyword/value entries and searched by keyword.
//   separator 0:     pair mode, the strings alternate key, value, key, value.
//   any other value: in-string mode, each string is key, separator, value.
// Filled by Load only; Add and AppendMultiSz are switched off.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/string_list.h"

namespace dezariz {

class KeyedStringList : public StringList {
 public:
  KeyedStringList(const char* multiSz, char separator);

  // Same slots as StringList's, in the same order; Find is the one new slot.
  const char* Next() override;
  bool Add(const char* text) override;
  bool Contains(const char* text) const override;
  bool AppendMultiSz(const char* multiSz) override;
  const char* GetAt(std::int32_t index) const override;
  virtual const char* Find(const char* key) const;

  // Replaces the content whole; a null, empty or too long MultiSz leaves the
  // list empty and yields false.
  bool Load(const char* multiSz);
  const char* ValueOf(const char* key) const;

  char Separator() const { return separator; }

 protected:
  // count holds items: 1 per string in pair mode, 2 per string in in-string
  // mode, so a complete entry counts 2 either way.
  char separator;

 private:
  std::int32_t ItemsPerString() const { return separator == '\0' ? 1 : 2; }
  const char* FindString(const char* key) const;
  std::size_t IndexOf(const char* string) const;

  // Where the last pair-mode Find matched (offset of the string and the
  // number of strings before it), so that ValueOf need not count again. A fact
  // about the content, so only Load, which replaces it, forgets it. Kept in
  // what would be padding: the layout above stays as it is.
  static constexpr std::uint16_t kNothingFound = 0xFFFF;
  mutable std::uint16_t foundOffset = kNothingFound;
  mutable std::uint16_t foundIndex = 0;

  friend struct ListLayout;
};

}  // namespace dezariz
