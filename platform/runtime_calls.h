// Calls of the runtime area (see platform/handles.h): the module's own file
// and resources, its settings in the registry, its private heap and lock, the
// locale, and the pieces the diagnostic log is written with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/error_codes.h"
#include "platform/handles.h"

namespace dezariz::platform {

// Storage for a CRITICAL_SECTION; the Windows side checks that it fits.
struct CriticalSection {
  alignas(void*) unsigned char opaque[40];
};

// SYSTEMTIME's fields, in its order.
struct LocalTime {
  std::uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

// Windows values the module passes or tests for; the Windows side checks each
// against its header.
// HKEY_LOCAL_MACHINE is the 32-bit value 0x80000002, sign-extended.
inline const RegKey kHkeyLocalMachine = reinterpret_cast<RegKey>(std::intptr_t{-0x7FFFFFFE});
inline const FileHandle kInvalidFileHandle = reinterpret_cast<FileHandle>(~std::uintptr_t{0});
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kGenericWrite = 0x40000000;
inline constexpr std::uint32_t kOpenAlways = 4;
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;
inline constexpr std::uint32_t kFileEnd = 2;

// The module's own file and resources.
int LoadStringW(ModuleHandle module, std::uint32_t id, wchar_t* buffer, int bufferSize);
std::uint32_t GetModuleFileNameW(ModuleHandle module, wchar_t* buffer, std::uint32_t bufferSize);

// Registry, read only.
long RegOpenKeyW(RegKey root, const wchar_t* path, RegKey* key);
long RegQueryValueExW(RegKey key, const wchar_t* valueName, std::uint32_t* type, void* data, std::uint32_t* size);
long RegCloseKey(RegKey key);

// The private heap.
HeapHandle HeapCreate(std::uint32_t options, std::size_t initialSize, std::size_t maximumSize);
bool HeapDestroy(HeapHandle heap);
void* HeapAlloc(HeapHandle heap, std::uint32_t flags, std::size_t size);
bool HeapFree(HeapHandle heap, std::uint32_t flags, void* block);

// The module's lock.
void InitializeCriticalSection(CriticalSection* lock);
void EnterCriticalSection(CriticalSection* lock);
void LeaveCriticalSection(CriticalSection* lock);
void DeleteCriticalSection(CriticalSection* lock);

// The runtime library's locale selection; the result is the locale's name or null.
const char* setlocale(int category, const char* locale);

// The log's time, folder and file.
void GetLocalTime(LocalTime* time);
std::uint32_t GetTempPathW(std::uint32_t bufferSize, wchar_t* buffer);
FileHandle CreateFileW(const wchar_t* path, std::uint32_t access, std::uint32_t shareMode, void* security,
                       std::uint32_t disposition, std::uint32_t attributes, FileHandle templateFile);
std::uint32_t SetFilePointer(FileHandle file, long distance, long* distanceHigh, std::uint32_t method);
bool WriteFile(FileHandle file, const void* data, std::uint32_t size, std::uint32_t* written);
bool CloseHandle(FileHandle file);

// Owners: a move-only wrapper closes what it holds when it goes out of scope.
// The seam's close calls keep the thread's last error, so an owner's cleanup
// never hides the error of the call that failed before it.
template <typename Handle, Handle Invalid(), auto Close>
class Unique {
 public:
  Unique() = default;
  explicit Unique(Handle handle) : handle(handle) {}
  Unique(Unique&& other) noexcept : handle(std::exchange(other.handle, Invalid())) {}
  Unique& operator=(Unique&& other) noexcept {
    std::swap(handle, other.handle);
    return *this;
  }
  ~Unique() { reset(); }

  Handle get() const { return handle; }
  // For calls that hand back a new handle: what was held is closed first.
  Handle* put() {
    reset();
    return &handle;
  }
  void reset() {
    if (handle != Invalid()) Close(std::exchange(handle, Invalid()));
  }
  explicit operator bool() const { return handle != Invalid(); }

 private:
  Handle handle = Invalid();
};

inline RegKey NoKey() { return nullptr; }
inline FileHandle NoFile() { return kInvalidFileHandle; }
using UniqueRegKey = Unique<RegKey, NoKey, RegCloseKey>;
using UniqueFile = Unique<FileHandle, NoFile, CloseHandle>;

// The lock's guard: entered for the guard's lifetime.
class LockGuard {
 public:
  explicit LockGuard(CriticalSection* lock) : lock(lock) { EnterCriticalSection(lock); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;
  ~LockGuard() { LeaveCriticalSection(lock); }

 private:
  CriticalSection* lock;
};

}  // namespace dezariz::platform
