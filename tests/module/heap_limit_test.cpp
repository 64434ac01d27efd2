// MaxHeapSize against the real loader. Wine reserves a heap's maximum up
// front, so under an address-space limit (ulimit -v, set by the script that
// runs this program) a large maximum makes the heap, and with it the load,
// fail; a value the module must not use leaves the heap growable.
#include <windows.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/module_under_test.h"
#include "tests/support/runtime_env.h"

namespace dezariz::test {
namespace {

constexpr std::uint64_t kTooLarge = 0xF0000000;

struct Removed {
  ~Removed() { RemoveSetting(L"MaxHeapSize"); }
};

TEST(HeapLimit, AMaximumTheHeapCannotHaveRefusesTheLoad) {
  HANDLE probe = HeapCreate(0, 0x10000, kTooLarge);
  if (probe != nullptr) HeapDestroy(probe);
  ASSERT_EQ(probe, nullptr) << "this program must run under an address-space limit (see heap_limit_run.sh)";

  struct Case {
    const char* name;
    std::optional<std::uint32_t> type;  // none: the value is missing
    std::vector<std::uint8_t> data;
    bool loads;
  };
  const Case cases[] = {
      {"REG_DWORD too large", kRegDword, LittleEndian(kTooLarge, 4), false},
      {"REG_DWORD all bits", kRegDword, LittleEndian(0xFFFFFFFF, 4), false},
      {"missing", std::nullopt, {}, true},
      {"REG_DWORD 0", kRegDword, LittleEndian(0, 4), true},
      {"REG_DWORD small", kRegDword, LittleEndian(0x20000, 4), true},
      {"REG_QWORD too large", kRegQword, LittleEndian(kTooLarge, 8), true},
      {"REG_BINARY too large", kRegBinary, LittleEndian(kTooLarge, 4), true},
      {"REG_DWORD of 8 bytes", kRegDword, LittleEndian(kTooLarge, 8), true},
      {"REG_DWORD too large again", kRegDword, LittleEndian(kTooLarge, 4), false},
      {"removed", std::nullopt, {}, true},
  };
  Removed cleanup;
  for (const Case& c : cases) {
    if (c.type)
      SetSetting(L"MaxHeapSize", *c.type, c.data);
    else
      RemoveSetting(L"MaxHeapSize");
    SetLastError(0);
    HMODULE module = LoadLibraryW(ModulePath().c_str());
    const DWORD error = GetLastError();
    EXPECT_EQ(module != nullptr, c.loads) << c.name;
    if (module != nullptr) {
      EXPECT_TRUE(FreeLibrary(module)) << c.name;
    } else {
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_DLL_INIT_FAILED)) << c.name;
    }
  }
}

}  // namespace
}  // namespace dezariz::test
