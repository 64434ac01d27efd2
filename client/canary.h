// The byte a host pre-fills its out buffers with, so that what the module
// wrote shows: a request that answers nothing leaves every byte as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dezariz::client {

inline constexpr std::uint8_t kCanary = 0xA5;

inline void FillWithCanary(void* bytes, std::size_t size) { std::memset(bytes, kCanary, size); }

// The length of the leading run that holds every byte that differs from the
// canary: the module's answer, as wide as it was written.
inline std::size_t WrittenPrefix(const std::uint8_t* bytes, std::size_t size) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] != kCanary) last = i + 1;
  return last;
}

}  // namespace dezariz::client
