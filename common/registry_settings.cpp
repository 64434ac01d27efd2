/*
 * Resolves a setting in two steps, the key path from the module's string table and then the value
 * from the registry, so a stored 0 and a failure look alike to callers.
 */
#include "common/registry_settings.h"

#include "common/module_state.h"

namespace dezariz::RegistrySettings {

inline constexpr std::uint32_t kKeyPathString = 1;

std::uint32_t ReadDword(const wchar_t* valueName) {
  wchar_t keyPath[kPathUnits];
  // Needs the module handle, which ModuleAttach therefore stores before it reads MaxHeapSize.
  if (platform::LoadStringW(moduleState.moduleHandle, kKeyPathString, keyPath, static_cast<int>(kPathUnits)) <= 0)
    return 0;

  platform::UniqueRegKey key;
  if (platform::RegOpenKeyW(platform::kHkeyLocalMachine, keyPath, key.put()) != platform::kErrorSuccess) return 0;

  std::uint32_t type = 0;
  std::uint32_t data = 0;
  std::uint32_t size = sizeof data;  // a longer value fails the query
  // Success alone is not enough: a 4-byte binary value or a 2-byte one would also fit into data.
  if (platform::RegQueryValueExW(key.get(), valueName, &type, &data, &size) != platform::kErrorSuccess ||
      type != platform::kRegDword || size != sizeof data)
    return 0;
  return data;
}

}  // namespace dezariz::RegistrySettings
