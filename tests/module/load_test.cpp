// The real DLL under Wine's loader: it loads, answers, sees a thread come and
// go, unloads, and loads again; its one export is ordinal 1; its string 1 is the settings key, in Italian.
#include <windows.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "client/canary.h"
#include "tests/support/module_under_test.h"

namespace dezariz::test {
namespace {

std::uint32_t AskSupported(HMODULE module) {
  auto entry = reinterpret_cast<OupmFunctionPtr>(reinterpret_cast<void*>(GetProcAddress(module, OUPM_EXPORT_NAME)));
  if (entry == nullptr) return 0xFFFFFFFF;
  std::uint32_t out;
  client::FillWithCanary(&out, sizeof out);
  entry(OUPM_REQ_IS_SUPPORTED, OUPM_MODEL_VELTRA_7720N, OUPM_REQ_MODEL_BY_NAME, &out);  // is request 1 supported?
  return out;
}

TEST(ModuleLoad, LoadsAnswersSurvivesAThreadAndUnloads) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first load" : "load after an unload");
    HMODULE module = LoadLibraryW(ModulePath().c_str());
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    EXPECT_EQ(AskSupported(module), 1u);

    // The loader tells the module of the thread's start and end.
    HANDLE thread = CreateThread(
        nullptr, 0, [](void*) -> DWORD { return 7; }, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
    EXPECT_EQ(AskSupported(module), 1u) << "after the thread";

    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleW(L"dezariz.dll"), nullptr) << "still mapped";
  }
}

// The export table as the loader reads it: ordinal 1 is OupmFunction, and no
// ordinal either side of it names anything.
TEST(ModuleLoad, OrdinalOneIsTheExportAndTheOnlyOne) {
  HMODULE module = LoadLibraryW(ModulePath().c_str());
  ASSERT_NE(module, nullptr);
  const FARPROC byName = GetProcAddress(module, OUPM_EXPORT_NAME);
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), byName);
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(0)), nullptr);
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(2)), nullptr);
  FreeLibrary(module);
}

TEST(ModuleLoad, StringOneIsTheSettingsKeyInItalian) {
  HMODULE module = LoadLibraryW(ModulePath().c_str());
  ASSERT_NE(module, nullptr);
  wchar_t text[260] = {};
  EXPECT_EQ(LoadStringW(module, 1, text, 260), 54);
  EXPECT_EQ(std::wstring(text), L"Software\\Tarvel\\Veltra 7720\\PostScript Printer Driver\\");
  // String 1 lives in the first block of the string table.
  EXPECT_NE(
      FindResourceExW(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(1), MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN)),
      nullptr);
  FreeLibrary(module);
}

}  // namespace
}  // namespace dezariz::test
