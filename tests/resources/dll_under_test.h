// The built dezariz.dll, loaded the way the host loads it, for the suites that
// read its resources under Wine.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/module_under_test.h"

namespace dezariz::test {

// Loaded once per test program and kept, as the host keeps it. Fails the
// calling test (and returns null) when the module cannot be loaded.
inline HMODULE ResourceModule() {
  static const HMODULE module = LoadLibraryW(ModulePath().c_str());
  if (module == nullptr) ADD_FAILURE() << "cannot load " << ::testing::PrintToString(ModulePath());
  return module;
}

inline constexpr WORD kItalian = MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN);  // 1040

}  // namespace dezariz::test
