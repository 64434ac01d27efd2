// The floors of a request, linked with the same flags as the real module: an
// export of OupmFunction's shape that answers nothing (the empty export), and
// one that writes one 32-bit value.
#include <cstdint>
#include <cstring>

extern "C" __declspec(dllexport) std::intptr_t EmptyCall(std::int32_t, std::uint32_t, std::intptr_t, void*) {
  return 0;
}

extern "C" __declspec(dllexport) std::intptr_t BareCall(std::int32_t, std::uint32_t, std::intptr_t, void* out) {
  const std::uint32_t one = 1;
  std::memcpy(out, &one, sizeof one);
  return 0;
}
