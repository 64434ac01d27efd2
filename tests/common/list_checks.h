// Checks of a list's whole state against the strings it should hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/string_list.h"
#include "tests/support/multi_sz.h"

namespace dezariz::test {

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
  if (std::memcmp(buffer, expected.data(), used) != 0) return ::testing::AssertionFailure() << "held strings differ";
  for (std::size_t i = used; i < StringList::kCapacity; ++i)
    if (buffer[i] != '\0') return ::testing::AssertionFailure() << "byte " << i << " after tail is not zero";
  if (list.Cursor() < buffer || list.Cursor() > list.Tail())
    return ::testing::AssertionFailure() << "cursor outside the held MultiSz";
  return ::testing::AssertionSuccess();
}

// Where a yielded pointer stands in the list's buffer, -1 for null.
inline std::ptrdiff_t At(const StringList& list, const char* p) { return p == nullptr ? -1 : p - list.Buffer(); }

// The text at p, or "(null)", for messages and comparisons.
inline std::string Show(const char* p) { return p == nullptr ? "(null)" : std::string(p); }

}  // namespace dezariz::test
