// An out buffer with guard bytes on both sides, so that a write wider than the
// request's answer, or a stray one, shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "client/canary.h"

namespace dezariz::test {

using client::kCanary;

template <std::size_t N>
class CanaryBuffer {
 public:
  static constexpr std::size_t kGuard = 16;

  CanaryBuffer() { client::FillWithCanary(buffer, sizeof buffer); }

  void* data() { return buffer + kGuard; }
  const std::uint8_t* bytes() const { return buffer + kGuard; }

  // Number of leading bytes of the data area that differ from the canary.
  std::size_t WrittenPrefix() const { return client::WrittenPrefix(bytes(), N); }
  bool GuardsIntact() const {
    for (std::size_t i = 0; i < kGuard; ++i)
      if (buffer[i] != kCanary || buffer[kGuard + N + i] != kCanary) return false;
    return true;
  }
  bool Untouched() const { return GuardsIntact() && WrittenPrefix() == 0; }

  template <typename T>
  T As() const {
    T value;
    std::memcpy(&value, bytes(), sizeof value);
    return value;
  }
  std::string Text() const { return std::string(reinterpret_cast<const char*>(bytes())); }

  // The answer was exactly `width` bytes wide: nothing before, beside or after,
  // and not narrower either. An answer's last byte is never the canary here
  // (numbers end in their high byte, texts in NUL), so a canary there means
  // the write stopped short of `width`.
  ::testing::AssertionResult WroteExactly(std::size_t width) const {
    ::testing::AssertionResult within = WroteWithin(width);
    if (!within) return within;
    if (width > 0 && bytes()[width - 1] == kCanary)
      return ::testing::AssertionFailure()
             << "byte " << width - 1 << " not written: the answer is narrower than " << width << " bytes";
    return ::testing::AssertionSuccess();
  }

  // Nothing was written outside the first `width` bytes (a text answer, which
  // may end before its room does).
  ::testing::AssertionResult WroteWithin(std::size_t width) const {
    if (!GuardsIntact()) return ::testing::AssertionFailure() << "a guard byte was overwritten";
    if (width > N) return ::testing::AssertionFailure() << "a " << width << "-byte answer in a " << N << "-byte buffer";
    for (std::size_t i = width; i < N; ++i)
      if (bytes()[i] != kCanary)
        return ::testing::AssertionFailure() << "byte " << i << " written beyond the " << width << "-byte answer";
    return ::testing::AssertionSuccess();
  }

 private:
  std::uint8_t buffer[kGuard + N + kGuard];
};

}  // namespace dezariz::test
