// Helpers shared by the list suites: MultiSz inputs in exactly sized heap
// blocks (so that a read past the closing NUL shows under AddressSanitizer),
// and a check of a list's whole state against the strings it should hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/common/string_list.h"

namespace dezariz::test {

class MultiSz {
 public:
  MultiSz(std::initializer_list<std::string> strings) : MultiSz(std::vector<std::string>(strings)) {}
  explicit MultiSz(const std::vector<std::string>& strings) {
    for (const std::string& s : strings) bytes_.insert(bytes_.end(), s.c_str(), s.c_str() + s.size() + 1);
    bytes_.push_back('\0');
  }
  const char* get() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }  // closing NUL included

 private:
  std::vector<char> bytes_;
};

// A text of n characters (a list holding it alone uses n + 2 bytes).
inline std::string Text(std::size_t n, char c = 'x') { return std::string(n, c); }

// count, the held strings, tail on the closing NUL, every byte after tail zero.
inline ::testing::AssertionResult Holds(const StringList& list, const std::vector<std::string>& strings,
                                        std::int32_t expectedCount) {
  std::string expected;
  for (const std::string& s : strings) expected += s + '\0';
  const char* buffer = list.Buffer();
  const std::size_t used = static_cast<std::size_t>(list.Tail() - buffer);
  if (list.Count() != expectedCount)
    return ::testing::AssertionFailure() << "count " << list.Count() << ", expected " << expectedCount;
  if (used != expected.size())
    return ::testing::AssertionFailure() << "tail at " << used << ", expected " << expected.size();
  if (std::memcmp(buffer, expected.data(), used) != 0)
    return ::testing::AssertionFailure() << "held strings differ";
  for (std::size_t i = used; i < StringList::kCapacity; ++i)
    if (buffer[i] != '\0') return ::testing::AssertionFailure() << "byte " << i << " after tail is not zero";
  if (list.Cursor() < buffer || list.Cursor() > list.Tail())
    return ::testing::AssertionFailure() << "cursor outside the held MultiSz";
  return ::testing::AssertionSuccess();
}

// Where a yielded pointer stands in the list's buffer, -1 for null.
inline std::ptrdiff_t At(const StringList& list, const char* p) {
  return p == nullptr ? -1 : p - list.Buffer();
}

// The text at p, or "(null)", for messages and comparisons.
inline std::string Show(const char* p) { return p == nullptr ? "(null)" : std::string(p); }

}  // namespace dezariz::test
