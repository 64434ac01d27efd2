#include "tests/support/module_under_test.h"

#include <gtest/gtest.h>

#if !defined(DEZARIZ_HOSTED)
#include "client/loaded_module.h"
#endif

namespace dezariz::test {

#if defined(DEZARIZ_HOSTED)

OupmFunctionPtr ModuleUnderTest() { return &OupmFunction; }

#else

std::wstring ModulePath() { return client::BesideProgram(L"" OUPM_MODULE_NAME); }

OupmFunctionPtr ModuleUnderTest() {
  // Loaded once per test program and kept, as the host keeps it.
  static const client::LoadedModule* module = [] {
    auto* loaded = new client::LoadedModule;
    loaded->Load(ModulePath());
    return loaded;
  }();
  if (!module->loaded())
    ADD_FAILURE() << "dezariz.dll or its OupmFunction export cannot be reached: error " << module->error() << " ("
                  << client::SystemMessage(module->error()) << ")";
  return module->entry();
}

#endif

}  // namespace dezariz::test
