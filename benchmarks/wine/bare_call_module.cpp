// The floor of a request: a DLL whose export has OupmFunction's shape and
// writes one 32-bit value, linked with the same flags as the real module.
#include <cstdint>
#include <cstring>

extern "C" __declspec(dllexport) std::intptr_t BareCall(std::int32_t, std::uint32_t, std::intptr_t, void* out) {
  const std::uint32_t one = 1;
  std::memcpy(out, &one, sizeof one);
  return 0;
}
