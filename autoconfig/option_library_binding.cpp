#include "autoconfig/option_library_binding.h"

#include <atomic>
#include <cstring>

#include "autoconfig/option_library_scratch.h"

namespace dezariz {
namespace {

// One load of the option library, freed through the cached entry when it
// goes. A fault inside the library unwinds past it without freeing: the load
// stays referenced, which costs the process nothing further.
class LoadedOptionLibrary {
 public:
  LoadedOptionLibrary(const LoaderEntryCache& entries, const char* path)
      : entries(entries), library(entries.loadLibraryEx(path, /*file=*/nullptr, kLoadWithAlteredSearchPath)) {}
  LoadedOptionLibrary(const LoadedOptionLibrary&) = delete;
  LoadedOptionLibrary& operator=(const LoadedOptionLibrary&) = delete;
  ~LoadedOptionLibrary() { Free(); }

  bool IsLoaded() const { return library != nullptr; }
  OptionLibraryExport Find(const char* exportName) const {
    return reinterpret_cast<OptionLibraryExport>(entries.getProcAddress(library, exportName));
  }
  void Free() {
    if (library != nullptr) entries.freeLibrary(library);
    library = nullptr;
  }

 private:
  const LoaderEntryCache& entries;
  platform::LibraryHandle library;
};

constinit OptionLibraryBinding processBinding;

}  // namespace

// What a query hands back: a number of its exact width, or a text cut to its field.
struct OptionLibraryBinding::Destination {
  void* bytes;
  std::size_t width;
  bool text;
};

bool OptionLibraryBinding::LatchPath(const char* path) {
  if (path == nullptr) return false;
  // The host's text is read once, by the kernel's guarded copy: a path that
  // runs into memory nobody may read is refused instead of faulting here. One
  // character more than fits tells a path that fits from one that does not.
  char copy[kOptionLibraryPathSize + 1];
  if (platform::lstrcpynA(copy, path, static_cast<int>(sizeof copy)) == nullptr) return false;
  const std::size_t length = std::strlen(copy);
  // A cut path would name a file the host never named: refuse it whole.
  if (length == kOptionLibraryPathSize) return false;
  std::atomic_ref<std::uint32_t> latched(latchState);
  if (latched.load(std::memory_order_acquire) == 0) {
    // Test and copy in one step: of the threads that race here, one latches.
    platform::SlimLockGuard guard(&lock);
    if (latched.load(std::memory_order_relaxed) == 0) {
      if (length == 0) return true;  // an empty path latches nothing
      std::memcpy(latchedPath, copy, length + 1);
      latched.store(1, std::memory_order_release);
      return true;
    }
  }
  // Byte for byte: the same path in other letter case is another path.
  return std::strcmp(copy, latchedPath) == 0;
}

const char* OptionLibraryBinding::LatchedPath() const {
  // Before the latch the copy may be under way: the empty text, never a part of it.
  return std::atomic_ref<std::uint32_t>(latchState).load(std::memory_order_acquire) != 0 ? latchedPath : "";
}

bool OptionLibraryBinding::ResolveLoaderEntries() {
  std::atomic_ref<platform::LibraryHandle> kernel(entries.kernel);
  if (kernel.load(std::memory_order_acquire) != nullptr) return true;
  platform::SlimLockGuard guard(&lock);
  if (kernel.load(std::memory_order_relaxed) != nullptr) return true;
  LoaderEntryCache found;
  found.kernel = platform::GetModuleHandleA("KERNEL32");
  if (found.kernel == nullptr) return false;
  found.loadLibraryEx =
      reinterpret_cast<platform::LoadLibraryExAEntry>(platform::GetProcAddress(found.kernel, "LoadLibraryExA"));
  found.freeLibrary =
      reinterpret_cast<platform::FreeLibraryEntry>(platform::GetProcAddress(found.kernel, "FreeLibrary"));
  found.getProcAddress =
      reinterpret_cast<platform::GetProcAddressEntry>(platform::GetProcAddress(found.kernel, "GetProcAddress"));
  if (found.loadLibraryEx == nullptr || found.freeLibrary == nullptr || found.getProcAddress == nullptr)
    return false;  // nothing kept: the next query tries again
  entries.loadLibraryEx = found.loadLibraryEx;
  entries.freeLibrary = found.freeLibrary;
  entries.getProcAddress = found.getProcAddress;
  kernel.store(found.kernel, std::memory_order_release);  // last: the handle says the rest is there
  return true;
}

std::int32_t OptionLibraryBinding::Query(const char* exportName, void* hostContext, const char* valueName,
                                         std::uint16_t index, const Destination& destination) {
  // Claimed before the library is loaded: without a room nothing is loaded.
  const OptionLibraryScratch::Claim claim = ProcessOptionLibraryScratch().ClaimRoom();
  std::uint8_t* const room = claim.Room();
  if (room == nullptr) return kBindingFailed;
  if (!ResolveLoaderEntries()) return kBindingFailed;
  // An empty latched path fails to load, so no separate test for it.
  LoadedOptionLibrary library(entries, LatchedPath());
  if (!library.IsLoaded()) return kBindingFailed;
  const OptionLibraryExport entry = library.Find(exportName);
  if (entry == nullptr) return kBindingFailed;

  // As the destination itself would be if the library wrote nothing: a number
  // keeps the caller's value, a text reads as empty.
  if (destination.text)
    std::memset(room, 0, destination.width);
  else
    std::memcpy(room, destination.bytes, destination.width);
  const std::int32_t result = entry(hostContext, valueName, index, room);
  // Before the copy into the caller's field: a fault there leaves no load behind.
  library.Free();
  if (result != 0) return result;
  if (destination.text) {
    std::size_t length = 0;
    while (length + 1 < destination.width && room[length] != '\0') ++length;
    std::memcpy(destination.bytes, room, length);
    static_cast<char*>(destination.bytes)[length] = '\0';
  } else {
    std::memcpy(destination.bytes, room, destination.width);
  }
  return 0;
}

std::int32_t OptionLibraryBinding::QueryBoolean(void* hostContext, const char* valueName, std::uint16_t index,
                                                std::uint16_t* destination) {
  return Query("KTZADC_GetValueBoolean", hostContext, valueName, index,
               Destination{destination, sizeof *destination, false});
}

std::int32_t OptionLibraryBinding::QueryInteger(void* hostContext, const char* valueName, std::uint16_t index,
                                                std::int32_t* destination) {
  return Query("KTZADC_GetValueInteger", hostContext, valueName, index,
               Destination{destination, sizeof *destination, false});
}

std::int32_t OptionLibraryBinding::QueryString(void* hostContext, const char* valueName, std::uint16_t index,
                                               char* field, std::size_t fieldSize) {
  return Query("KTZADC_GetValueString", hostContext, valueName, index, Destination{field, fieldSize, true});
}

OptionLibraryBinding& ProcessOptionLibraryBinding() { return processBinding; }

bool LatchOptionLibraryPath(const char* path) { return processBinding.LatchPath(path); }

std::int32_t QueryOptionBoolean(void* hostContext, const char* valueName, std::uint16_t index,
                                std::uint16_t* destination) {
  return processBinding.QueryBoolean(hostContext, valueName, index, destination);
}

std::int32_t QueryOptionInteger(void* hostContext, const char* valueName, std::uint16_t index,
                                std::int32_t* destination) {
  return processBinding.QueryInteger(hostContext, valueName, index, destination);
}

std::int32_t QueryOptionString(void* hostContext, const char* valueName, std::uint16_t index, char* field,
                               std::size_t fieldSize) {
  return processBinding.QueryString(hostContext, valueName, index, field, fieldSize);
}

}  // namespace dezariz
