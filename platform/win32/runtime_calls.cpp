// Windows forwarders for platform/runtime_calls.h.
#include <windows.h>

#include <clocale>

#include "platform/runtime_calls.h"

namespace dezariz::platform {

// Sends each call to its Windows or C library counterpart, casting handles and lock storage in
// place and copying structures and out-values through native locals. The leading :: matters:
// without it the name would resolve to the wrapper itself. The asserts stop the build when storage
// or a constant no longer agrees with the Windows headers. The two close calls put the thread's
// last error back, which the owners in the header rely on.
static_assert(sizeof(CriticalSection) >= sizeof(CRITICAL_SECTION));
static_assert(alignof(CriticalSection) >= alignof(CRITICAL_SECTION));
static_assert(sizeof(LocalTime) == sizeof(SYSTEMTIME));
// Wide buffers go to the W calls unconverted, so both character types need the same width.
static_assert(sizeof(wchar_t) == sizeof(WCHAR));
static_assert(kErrorSuccess == ERROR_SUCCESS);
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kErrorInvalidHandle == ERROR_INVALID_HANDLE);
static_assert(kErrorMoreData == ERROR_MORE_DATA);
static_assert(kRegDword == REG_DWORD);
static_assert(kGenericWrite == GENERIC_WRITE);
static_assert(kOpenAlways == OPEN_ALWAYS);
static_assert(kFileAttributeNormal == FILE_ATTRIBUTE_NORMAL);
static_assert(kFileEnd == FILE_END);

namespace {
// The critical section lives inside these bytes, so the lock must stay at one address from
// initialisation to deletion.
CRITICAL_SECTION* Native(CriticalSection* lock) { return reinterpret_cast<CRITICAL_SECTION*>(lock->opaque); }
HMODULE NativeModule(ModuleHandle module) { return reinterpret_cast<HMODULE>(module); }
HKEY NativeKey(RegKey key) { return static_cast<HKEY>(key); }
}  // namespace

int LoadStringW(ModuleHandle module, std::uint32_t id, wchar_t* buffer, int bufferSize) {
  return ::LoadStringW(NativeModule(module), id, buffer, bufferSize);
}

std::uint32_t GetModuleFileNameW(ModuleHandle module, wchar_t* buffer, std::uint32_t bufferSize) {
  // 0 means failure; a result equal to bufferSize means the path was cut short.
  return ::GetModuleFileNameW(NativeModule(module), buffer, bufferSize);
}

long RegOpenKeyW(RegKey root, const wchar_t* path, RegKey* key) {
  HKEY opened = nullptr;
  const LSTATUS status = ::RegOpenKeyW(NativeKey(root), path, &opened);
  *key = status == ERROR_SUCCESS ? opened : nullptr;  // a failed open leaves nothing to close
  return status;
}

long RegQueryValueExW(RegKey key, const wchar_t* valueName, std::uint32_t* type, void* data, std::uint32_t* size) {
  DWORD nativeType = 0;
  // *size carries the buffer's capacity in bytes on the way in and the value's size on the way
  // out, so the caller must set it before every call. A 10-byte value read into a 4-byte buffer
  // gives ERROR_MORE_DATA and leaves 10 in *size.
  DWORD nativeSize = *size;
  const LSTATUS status = ::RegQueryValueExW(NativeKey(key), valueName, /*lpReserved=*/nullptr, &nativeType,
                                            static_cast<BYTE*>(data), &nativeSize);
  *type = nativeType;
  *size = nativeSize;
  return status;
}

long RegCloseKey(RegKey key) {
  const DWORD lastError = ::GetLastError();  // cleanup, as CloseHandle below
  const LSTATUS status = ::RegCloseKey(NativeKey(key));
  ::SetLastError(lastError);
  return status;
}

HeapHandle HeapCreate(std::uint32_t options, std::size_t initialSize, std::size_t maximumSize) {
  return ::HeapCreate(options, initialSize, maximumSize);
}

bool HeapDestroy(HeapHandle heap) { return ::HeapDestroy(heap) != FALSE; }

void* HeapAlloc(HeapHandle heap, std::uint32_t flags, std::size_t size) { return ::HeapAlloc(heap, flags, size); }

bool HeapFree(HeapHandle heap, std::uint32_t flags, void* block) { return ::HeapFree(heap, flags, block) != FALSE; }

// Initialise before the first enter and delete after the last leave. The owning thread may enter
// again, but each enter needs its own leave.
void InitializeCriticalSection(CriticalSection* lock) { ::InitializeCriticalSection(Native(lock)); }
void EnterCriticalSection(CriticalSection* lock) { ::EnterCriticalSection(Native(lock)); }
void LeaveCriticalSection(CriticalSection* lock) { ::LeaveCriticalSection(Native(lock)); }
void DeleteCriticalSection(CriticalSection* lock) { ::DeleteCriticalSection(Native(lock)); }

const char* setlocale(int category, const char* locale) { return std::setlocale(category, locale); }

void GetLocalTime(LocalTime* time) {
  // The copy below goes by position, so it must follow LocalTime's field order, with the day of
  // the week between month and day.
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  *time = {now.wYear, now.wMonth, now.wDayOfWeek, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

// A result above bufferSize is the size needed, and the buffer then holds no usable path.
std::uint32_t GetTempPathW(std::uint32_t bufferSize, wchar_t* buffer) { return ::GetTempPathW(bufferSize, buffer); }

FileHandle CreateFileW(const wchar_t* path, std::uint32_t access, std::uint32_t shareMode, void* security,
                       std::uint32_t disposition, std::uint32_t attributes, FileHandle templateFile) {
  // Failure comes back as INVALID_HANDLE_VALUE, not null, which is why UniqueFile's empty value is
  // kInvalidFileHandle.
  return ::CreateFileW(path, access, shareMode, static_cast<SECURITY_ATTRIBUTES*>(security), disposition, attributes,
                       templateFile);
}

std::uint32_t SetFilePointer(FileHandle file, long distance, long* distanceHigh, std::uint32_t method) {
  // With a null distanceHigh, distance is a signed 32-bit move: 0 with kFileEnd puts the next
  // write at the end of the file.
  return ::SetFilePointer(file, distance, distanceHigh, method);
}

bool WriteFile(FileHandle file, const void* data, std::uint32_t size, std::uint32_t* written) {
  // *written is set on failure too, so it must not be null.
  DWORD done = 0;
  const BOOL ok = ::WriteFile(file, data, size, &done, /*lpOverlapped=*/nullptr);
  *written = done;
  return ok != FALSE;
}

bool CloseHandle(FileHandle file) {
  // Closing is cleanup; it must not replace the error of the call that failed before it.
  const DWORD lastError = ::GetLastError();
  // When the close itself fails, the caller sees false, but GetLastError still gives the earlier
  // error.
  const BOOL ok = ::CloseHandle(file);
  ::SetLastError(lastError);
  return ok != FALSE;
}

}  // namespace dezariz::platform
