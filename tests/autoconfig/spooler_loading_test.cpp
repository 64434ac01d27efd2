// When the real module reaches the spooler: not at its load and not for any
// request but a printer-data read, which loads winspool.drv once, by its full
// path in the system folder, and keeps it for the process: the unload does not
// free it (DllMain may not). Without a spooler, such a read finds no options. This
// program itself does not import winspool.drv, so the module's doing shows.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwctype>
#include <string>

#include <gtest/gtest.h>

#include "dezariz/oupm.h"
#include "tests/support/module_under_test.h"

namespace dezariz::test {
namespace {

bool SpoolerLoaded() { return GetModuleHandleW(L"winspool.drv") != nullptr; }

std::wstring Lowered(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Where the loaded winspool.drv came from, lowered; empty when none is loaded.
std::wstring SpoolerPath() {
  HMODULE loaded = GetModuleHandleW(L"winspool.drv");
  if (loaded == nullptr) return {};
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(loaded, path, MAX_PATH);
  return Lowered(path);
}

std::wstring SystemSpoolerPath() {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return Lowered(std::wstring(folder) + L"\\winspool.drv");
}

// A printer handle that no printer has: the spooler refuses it, but only once
// the module has loaded the spooler to ask.
void* const kNoSuchPrinter = reinterpret_cast<void*>(std::uintptr_t{0x7A3C});

class FreshModule {
 public:
  FreshModule() : library(LoadLibraryW(ModulePath().c_str())) {
    if (library != nullptr) entry = OUPM_FUNCTION_FROM_PROC(GetProcAddress(library, OUPM_EXPORT_NAME));
  }
  ~FreshModule() {
    if (library != nullptr) FreeLibrary(library);
  }
  OupmFunctionPtr oupm() const { return entry; }

  // Request 1003 for the 7720DN with no library path (it latches nothing).
  std::int32_t Configure(void* printer) const {
    OupmAutoConfigRequest request = {};
    request.size = sizeof request;
    request.libraryPath = "";
    OupmOptionPair pairs[OUPM_MAX_OPTION_PAIRS] = {};
    OupmAutoConfigResult result;
    std::memset(&result, 0x5A, sizeof result);
    result.pairs = pairs;
    result.printerHandle = printer;
    entry(OUPM_REQ_AUTO_CONFIGURE, k7720DN, reinterpret_cast<std::intptr_t>(&request), &result);
    return result.pairCount;
  }

 private:
  HMODULE library;
  OupmFunctionPtr entry = nullptr;
};

TEST(SpoolerLoading, NeitherTheLoadNorOtherRequestsLoadTheSpooler) {
  ASSERT_FALSE(SpoolerLoaded()) << "this program must not hold winspool.drv";
  {
    const FreshModule module;
    ASSERT_NE(module.oupm(), nullptr);
    EXPECT_FALSE(SpoolerLoaded()) << "after the load";
    std::uint16_t model = 0;
    module.oupm()(OUPM_REQ_MODEL_BY_NAME, 0, reinterpret_cast<std::intptr_t>("Veltra 7720DN"), &model);
    EXPECT_EQ(model, k7720DN);
    EXPECT_EQ(module.Configure(/*printer=*/nullptr), 0);  // the option library's way, with no library
    EXPECT_FALSE(SpoolerLoaded()) << "after requests that read no printer data";
  }
  EXPECT_FALSE(SpoolerLoaded()) << "after the unload";
}

TEST(SpoolerLoading, APrinterReadLoadsItFromTheSystemFolderAndItStaysForTheProcess) {
  ASSERT_FALSE(SpoolerLoaded());
  {
    const FreshModule module;
    ASSERT_NE(module.oupm(), nullptr);
    EXPECT_EQ(module.Configure(kNoSuchPrinter), 0);
    EXPECT_TRUE(SpoolerLoaded()) << "the read should have loaded winspool.drv";
    EXPECT_EQ(SpoolerPath(), SystemSpoolerPath());
    EXPECT_EQ(module.Configure(kNoSuchPrinter), 0);  // the second read reuses it
  }
  // Freed by the detach, it would be gone now: this program holds no reference.
  EXPECT_TRUE(SpoolerLoaded()) << "the unload released winspool.drv (from DllMain)";
  {
    // A later load of the module reads through the spooler it left.
    const FreshModule module;
    ASSERT_NE(module.oupm(), nullptr);
    EXPECT_EQ(module.Configure(kNoSuchPrinter), 0);
  }
  EXPECT_TRUE(SpoolerLoaded());
}

// Run by spooler_missing_check, with Wine told not to load winspool.drv.
TEST(DISABLED_WithoutSpooler, APrinterReadFindsNoOptions) {
  ASSERT_EQ(LoadLibraryW(L"winspool.drv"), nullptr) << "winspool.drv is loadable: run with it disabled";
  const FreshModule module;
  ASSERT_NE(module.oupm(), nullptr);
  EXPECT_EQ(module.Configure(kNoSuchPrinter), 0);
  EXPECT_EQ(module.Configure(kNoSuchPrinter), 0);  // and again, trying anew
  EXPECT_FALSE(SpoolerLoaded());
}

}  // namespace
}  // namespace dezariz::test
