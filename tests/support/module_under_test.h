// How a test reaches OupmFunction: in the hosted flavour it is linked in; under
// Wine it is the real export of bin/dezariz.dll, loaded next to the test program.
#pragma once

#include <cstdint>
#include <string>

#include "dezariz/oupm.h"

namespace dezariz::test {

// The models as the host passes them.
inline constexpr std::uint32_t k7720N = OUPM_MODEL_VELTRA_7720N;
inline constexpr std::uint32_t k7720DN = OUPM_MODEL_VELTRA_7720DN;

// Fails the calling test (and returns null) when the module cannot be reached.
OupmFunctionPtr ModuleUnderTest();

// Calls the module's OupmFunction with a pointer or integer in.
inline std::intptr_t Call(std::int32_t request, std::uint32_t model, const void* in, void* out) {
  return ModuleUnderTest()(request, model, reinterpret_cast<std::intptr_t>(in), out);
}
inline std::intptr_t CallWithValue(std::int32_t request, std::uint32_t model, std::intptr_t in, void* out) {
  return ModuleUnderTest()(request, model, in, out);
}

#if !defined(DEZARIZ_HOSTED)
// Full path of bin/dezariz.dll beside the running test program.
std::wstring ModulePath();
#endif

}  // namespace dezariz::test
