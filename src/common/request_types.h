// Types and typed views shared by the request handlers.
#pragma once

#include <cstdint>
#include <cstring>

namespace dezariz {

using ModelId = std::uint16_t;
using RequestCode = std::int32_t;

// The host's out locations carry no alignment promise, and every answer must be
// exactly as wide as its request says: stores go through memcpy of T alone.
template <typename T>
class OutValue {
 public:
  explicit OutValue(void* location) : location_(location) {}
  bool IsNull() const { return location_ == nullptr; }
  void Store(T value) const { std::memcpy(location_, &value, sizeof value); }

 private:
  void* location_;
};

// A text copied into a host buffer whose size the request does not pass.
inline void CopyTextOut(void* out, const char* text) {
  std::memcpy(out, text, std::strlen(text) + 1);
}

}  // namespace dezariz
