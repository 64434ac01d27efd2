// The request vocabulary every layer shares: model and request codes, and the
// views through which the host's in and out are read and written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dezariz/oupm.h"

namespace dezariz {

using ModelId = std::uint16_t;
using RequestCode = std::int32_t;

// The host's out locations carry no alignment promise, and every answer must be
// exactly as wide as its request says: stores go through memcpy of T alone.
template <typename T>
class OutValue {
 public:
  explicit OutValue(void* location) : location(location) {}
  bool IsNull() const { return location == nullptr; }
  void Store(T value) const { std::memcpy(location, &value, sizeof value); }

 private:
  void* location;
};

// One field of a host record at any address: the record's own alignment is not
// promised either, so a field is never reached through a typed pointer.
template <typename T>
T LoadField(const void* record, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}

template <typename T>
void StoreField(void* record, std::size_t offset, T value) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

// A text copied into a host buffer whose size the request does not pass.
inline void CopyTextOut(void* out, const char* text) { std::memcpy(out, text, std::strlen(text) + 1); }

}  // namespace dezariz
