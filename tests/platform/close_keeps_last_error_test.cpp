// Under Wine: the seam's close calls leave the thread's last error as the call
// before them set it, so that an owner's cleanup never hides a failure.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/runtime_calls.h"

namespace dezariz::platform {
namespace {

constexpr DWORD kEarlierError = 0x2A2A;

TEST(CloseKeepsLastError, RegistryKey) {
  RegKey key = nullptr;
  ASSERT_EQ(RegOpenKeyW(kHkeyLocalMachine, L"Software", &key), kErrorSuccess);
  ::SetLastError(kEarlierError);
  EXPECT_EQ(RegCloseKey(key), kErrorSuccess);
  EXPECT_EQ(::GetLastError(), kEarlierError);
}

TEST(CloseKeepsLastError, FileAndItsOwner) {
  wchar_t folder[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
  const std::wstring path = std::wstring(folder) + L"dezariz-close-test.tmp";
  {
    UniqueFile file(CreateFileW(path.c_str(), kGenericWrite, 0, nullptr, kOpenAlways, kFileAttributeNormal, nullptr));
    ASSERT_TRUE(file);
    ::SetLastError(kEarlierError);
  }
  EXPECT_EQ(::GetLastError(), kEarlierError);
  ::DeleteFileW(path.c_str());
}

}  // namespace
}  // namespace dezariz::platform
