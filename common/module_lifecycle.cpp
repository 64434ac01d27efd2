// The load and unload of the module's state; the loader's entry point calls them.
#include <clocale>
#include <cstdint>

#include "common/module_state.h"
#include "common/registry_settings.h"

namespace dezariz {

constinit ModuleState moduleState{};

namespace {

inline constexpr std::size_t kHeapInitialSize = 0x10000;  // committed at creation; it grows from there

bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

bool ModuleAttach(platform::ModuleHandle moduleHandle) {
  // Start from the all-zero record of a freshly mapped image, also when the
  // same image is attached again.
  moduleState = ModuleState{};
  moduleState.moduleHandle = moduleHandle;
  platform::InitializeCriticalSection(&moduleState.lock);

  const std::uint32_t maxHeapSize = RegistrySettings::ReadDword(L"MaxHeapSize");
  moduleState.heap = platform::HeapCreate(/*options=*/0, kHeapInitialSize, maxHeapSize);
  if (moduleState.heap == nullptr || !ReadModulePath()) {
    ModuleDetach();
    return false;
  }

  platform::setlocale(LC_CTYPE, "");  // a failure leaves the C locale, which is fine
  ReadDebugLevel();
  return true;
}

void ModuleDetach() {
  {
    platform::LockGuard guard(&moduleState.lock);
    if (moduleState.heap != nullptr) {
      platform::HeapDestroy(moduleState.heap);
      moduleState.heap = nullptr;
    }
  }
  platform::DeleteCriticalSection(&moduleState.lock);
}

bool ReadModulePath() {
  wchar_t path[kPathUnits];
  const std::uint32_t length =
      platform::GetModuleFileNameW(moduleState.moduleHandle, path, static_cast<std::uint32_t>(kPathUnits));
  if (length == 0) return false;
  // A path that does not fit comes back cut, and on older systems unterminated.
  const std::size_t end = length < kPathUnits ? length : kPathUnits - 1;
  path[end] = L'\0';

  // Name and extension: what follows the folder, or the drive when there is no folder.
  std::size_t start = (end >= 2 && path[1] == L':') ? 2 : 0;
  for (std::size_t i = start; i < end; ++i)
    if (IsPathSeparator(path[i])) start = i + 1;
  std::size_t i = 0;
  for (; start + i < end; ++i) moduleState.moduleFileName[i] = path[start + i];
  moduleState.moduleFileName[i] = L'\0';
  return true;
}

void ReadDebugLevel() {
  moduleState.logLevel = 0;
  const std::uint32_t level = RegistrySettings::ReadDword(L"DebugLevel");
  if (level >= 1 && level <= 5) moduleState.logLevel = static_cast<std::int32_t>(level);
}

}  // namespace dezariz
