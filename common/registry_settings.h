// The module's 32-bit settings below HKEY_LOCAL_MACHINE, under the key that
// string resource 1 of the module names.
#pragma once

#include <cstdint>

namespace dezariz::RegistrySettings {

// The value's data when it is a REG_DWORD of exactly 4 bytes, else 0 (also
// when the key path, the key or the value is missing). Nothing is cached.
std::uint32_t ReadDword(const wchar_t* valueName);

}  // namespace dezariz::RegistrySettings
