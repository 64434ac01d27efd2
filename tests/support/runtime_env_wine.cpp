// The runtime suites' surroundings under Wine: the real registry, temporary
// folder and files. This program carries the module's resource script, so its
// own handle answers for string 1.
#include <windows.h>

#include "tests/support/runtime_env.h"

#ifndef DEZARIZ_TEST_PROGRAM
#error "the build names this test program's file in DEZARIZ_TEST_PROGRAM"
#endif

namespace dezariz::test {

void SetSetting(const wchar_t* name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
  HKEY key = nullptr;
  // Opens the key or creates it if absent. On failure ASSERT_EQ returns from this function, so no
  // value is written through a null key.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, /*Reserved=*/0, /*lpClass=*/nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, /*lpSecurityAttributes=*/nullptr, &key,
                            /*lpdwDisposition=*/nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, name, /*Reserved=*/0, type, data.data(), static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void RemoveSetting(const wchar_t* name) {
  HKEY key = nullptr;
  // Without the key there is no setting to remove, so this is no failure; nor is a missing value,
  // as the result of the deletion is ignored.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

platform::ModuleHandle ThisModule() { return reinterpret_cast<platform::ModuleHandle>(GetModuleHandleW(nullptr)); }
std::wstring ModuleFileName() { return DEZARIZ_TEST_PROGRAM; }

std::wstring LogPath() {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  EXPECT_GT(length, 0u);
  // GetTempPathW returns the length without the terminator, and the folder ends in a backslash, so
  // the name follows directly.
  return std::wstring(folder, length) + ModuleFileName() + L".log";
}

std::optional<std::string> ReadLog() {
  // The open fails both when the file is missing and when another handle has it open for writing;
  // the caller gets nullopt either way.
  HANDLE file = CreateFileW(LogPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string content;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) content.append(chunk, read);
  CloseHandle(file);
  return content;
}

void WriteLog(const std::string& content) {
  // CREATE_ALWAYS empties an existing file, so the log then holds just the given content.
  HANDLE file =
      CreateFileW(LogPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
  CloseHandle(file);
}

void RemoveLog() { DeleteFileW(LogPath().c_str()); }

// Share mode 0 makes other attempts to open the log fail until the destructor closes the handle.
// OPEN_ALWAYS creates a missing log but keeps the content of an existing one.
HeldLog::HeldLog()
    : handle(CreateFileW(LogPath().c_str(), GENERIC_WRITE, /*dwShareMode=*/0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr)) {
  EXPECT_NE(handle, INVALID_HANDLE_VALUE);
}

HeldLog::~HeldLog() {
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

bool BlockIsAllocated(platform::HeapHandle heap, const void* block) {
  // HeapWalk begins at the first element when lpData is null, hence the zeroed entry, which then
  // carries the position from call to call. Free blocks are visited too, so the busy flag must be
  // tested, and block must be the start of an allocation.
  PROCESS_HEAP_ENTRY entry{};
  bool found = false;
  while (!found && HeapWalk(heap, &entry))
    found = (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0 && entry.lpData == block;
  return found;
}

// Settings are removed by name, so a test that stores one under another name must remove it
// itself.
void ResetSurroundings() {
  RemoveSetting(L"DebugLevel");
  RemoveSetting(L"MaxHeapSize");
  RemoveSetting(L"Probe");
  RemoveLog();
}

void CheckSurroundings() {}

}  // namespace dezariz::test
