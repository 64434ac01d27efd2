// Controls of the hosted stand-ins for platform/runtime_calls.h: the state they
// answer from (registry, module path, temporary folder, clock, files, heaps),
// switches that make calls fail, and what they saw the module do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime_calls.h"

namespace dezariz::platform::hosted {

// The handle the stand-ins treat as the module's own: its file name and its
// resources (string 1 is read from the compiled resource script) answer for
// this handle only.
inline const ModuleHandle kThisModule = reinterpret_cast<ModuleHandle>(std::uintptr_t{0x180000000});

inline const wchar_t kDefaultModulePath[] = L"C:\\Program Files\\Tarvel\\Driver\\dezariz.dll";
inline const wchar_t kDefaultTempPath[] = L"C:\\Users\\Tester\\AppData\\Local\\Temp\\";
inline constexpr platform::LocalTime kDefaultLocalTime = {2026, 3, 6, 7, 9, 5, 2, 417};

struct RuntimeSwitches {
  bool failHeapCreate = false;
  bool failModuleFileName = false;
  bool failLoadString = false;  // the module has no string resources
  bool failTempPath = false;
  bool failCreateFile = false;  // as for a folder that is not writable
  bool failWriteFile = false;
};

// Back to the start: switches off, an empty registry, no files, no heaps, no
// locks, the default module path, folder and clock, an empty journal.
void ResetRuntime();
RuntimeSwitches& Switches();

// One line per runtime call the module made, such as "HeapCreate(0x0, 0x10000, 0x0)".
std::vector<std::string>& Journal();
// What no Windows program may do, as the stand-ins saw it (a lock entered
// before it was initialised, a block freed to a heap it is not in, a handle
// closed twice, ...). Tests expect it to stay empty.
std::vector<std::string>& Misuse();

void SetModulePath(const std::wstring& path);
void SetTempPath(const std::wstring& path);
void SetLocalTime(const platform::LocalTime& time);

// Values below HKEY_LOCAL_MACHINE; key paths compare without case and without
// a trailing backslash, as on Windows.
void SetRegistryValue(const std::wstring& keyPath, const std::wstring& name, std::uint32_t type,
                      const std::vector<std::uint8_t>& data);
void RemoveRegistryValue(const std::wstring& keyPath, const std::wstring& name);
std::size_t OpenRegistryKeys();

// Files by full path, compared without case.
std::optional<std::string> FileContent(const std::wstring& path);
void SetFileContent(const std::wstring& path, const std::string& content);
void RemoveFile(const std::wstring& path);
std::size_t OpenFiles();  // handles the module holds, besides HeldFile

// Holds a file open with no sharing, as another writer would.
class HeldFile {
 public:
  explicit HeldFile(const std::wstring& path);
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();

 private:
  FileHandle handle;
};

bool HeapExists(HeapHandle heap);
bool IsLiveBlock(HeapHandle heap, const void* block);
std::size_t LiveBlocks(HeapHandle heap);
// Whether the lock at this address is initialised and not deleted.
bool LockInitialised(const platform::CriticalSection* lock);

}  // namespace dezariz::platform::hosted
