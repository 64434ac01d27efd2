/*
 * Finds the function the tests call: linked in directly when hosted, otherwise resolved once from
 * the DLL in the test program's own directory.
 */
#include "tests/support/module_under_test.h"

#include <gtest/gtest.h>

#if defined(DEZARIZ_HOSTED)
#else
#include <windows.h>
#endif

namespace dezariz::test {

#if defined(DEZARIZ_HOSTED)

OupmFunctionPtr ModuleUnderTest() { return &OupmFunction; }

#else

std::wstring ModulePath() {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  path.resize(path.find_last_of(L'\\') + 1);
  return path + L"dezariz.dll";
}

OupmFunctionPtr ModuleUnderTest() {
  // Loaded once per test program and kept, as the host keeps it.
  static const OupmFunctionPtr entry = []() -> OupmFunctionPtr {
    HMODULE module = LoadLibraryW(ModulePath().c_str());
    if (module == nullptr) return nullptr;
    return reinterpret_cast<OupmFunctionPtr>(
        reinterpret_cast<void*>(GetProcAddress(module, OUPM_EXPORT_NAME)));
  }();
  // Stands outside the initializer, so that each call reports a missing entry, not just the first.
  if (entry == nullptr) ADD_FAILURE() << "dezariz.dll or its OupmFunction export cannot be reached";
  return entry;
}

#endif

}  // namespace dezariz::test
