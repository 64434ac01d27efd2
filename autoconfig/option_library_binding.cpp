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

const char* OptionLibraryBinding::AcceptPath(const char* path) {
  if (path == nullptr) return nullptr;
  // The host's text is read once, by the kernel's guarded copy: a path that
  // runs into memory nobody may read is refused instead of faulting here. One
  // character more than fits tells a path that fits from one that does not.
  char copy[kOptionLibraryPathSize + 1];
  if (platform::lstrcpynA(copy, path, static_cast<int>(sizeof copy)) == nullptr) return nullptr;
  const std::size_t length = std::strlen(copy);
  // A cut path would name a file the host never named: refuse it whole.
  if (length == kOptionLibraryPathSize) return nullptr;
  if (!latched.load(std::memory_order_acquire)) {
    // Test and copy in one step: of the threads that race here, one latches.
    platform::SlimLockGuard guard(&lock);
    if (!latched.load(std::memory_order_relaxed)) {
      if (length == 0) return "";  // an empty path latches nothing, and loads nothing
      std::memcpy(latchedPath, copy, length + 1);
      latched.store(true, std::memory_order_release);
      return latchedPath;
    }
  }
  // Byte for byte: the same path in other letter case is another path.
  return std::strcmp(copy, latchedPath) == 0 ? latchedPath : nullptr;
}

const char* OptionLibraryBinding::LatchedPath() const {
  // Before the latch the copy may be under way: the empty text, never a part of it.
  return latched.load(std::memory_order_acquire) ? latchedPath : "";
}

void OptionLibraryBinding::Reset() {
  latched.store(false, std::memory_order_relaxed);
  std::memset(latchedPath, 0, sizeof latchedPath);
  kernel.store(nullptr, std::memory_order_relaxed);
  loadLibraryEx.store(nullptr, std::memory_order_relaxed);
  freeLibrary.store(nullptr, std::memory_order_relaxed);
  getProcAddress.store(nullptr, std::memory_order_relaxed);
}

bool OptionLibraryBinding::ResolveLoaderEntries(LoaderEntryCache* resolved) {
  resolved->kernel = kernel.load(std::memory_order_acquire);
  if (resolved->kernel == nullptr) {
    // No lock: GetModuleHandleA and GetProcAddress take the loader's own, and a
    // thread inside a DLL's attach already holds that one while it asks here.
    resolved->kernel = platform::GetModuleHandleA("KERNEL32");
    if (resolved->kernel == nullptr) return false;
    resolved->loadLibraryEx =
        reinterpret_cast<platform::LoadLibraryExAEntry>(platform::GetProcAddress(resolved->kernel, "LoadLibraryExA"));
    resolved->freeLibrary =
        reinterpret_cast<platform::FreeLibraryEntry>(platform::GetProcAddress(resolved->kernel, "FreeLibrary"));
    resolved->getProcAddress =
        reinterpret_cast<platform::GetProcAddressEntry>(platform::GetProcAddress(resolved->kernel, "GetProcAddress"));
    if (resolved->loadLibraryEx == nullptr || resolved->freeLibrary == nullptr || resolved->getProcAddress == nullptr)
      return false;  // nothing kept: the next query tries again
    loadLibraryEx.store(resolved->loadLibraryEx, std::memory_order_relaxed);
    freeLibrary.store(resolved->freeLibrary, std::memory_order_relaxed);
    getProcAddress.store(resolved->getProcAddress, std::memory_order_relaxed);
    kernel.store(resolved->kernel, std::memory_order_release);  // last: the handle says the rest is there
    return true;
  }
  resolved->loadLibraryEx = loadLibraryEx.load(std::memory_order_relaxed);
  resolved->freeLibrary = freeLibrary.load(std::memory_order_relaxed);
  resolved->getProcAddress = getProcAddress.load(std::memory_order_relaxed);
  return true;
}

std::int32_t OptionLibraryBinding::Query(const char* path, const char* exportName, void* hostContext,
                                         const char* valueName, std::uint16_t index, const Destination& destination) {
  // Claimed before the library is loaded: without a room nothing is loaded.
  const OptionLibraryScratch::Claim claim = ProcessOptionLibraryScratch().ClaimRoom();
  std::uint8_t* const room = claim.Room();
  if (room == nullptr) return kBindingFailed;
  LoaderEntryCache entries;
  if (!ResolveLoaderEntries(&entries)) return kBindingFailed;
  // An empty path fails to load, so no separate test for it.
  LoadedOptionLibrary library(entries, path);
  if (!library.IsLoaded()) return kBindingFailed;
  const OptionLibraryExport entry = library.Find(exportName);
  if (entry == nullptr) return kBindingFailed;

  // As the destination itself would be if the library wrote nothing: a number
  // keeps the caller's value, a text reads as empty.
  if (destination.text)
    std::memset(room, 0, destination.width);
  else
    std::memcpy(room, destination.bytes, destination.width);
  const std::int32_t result = OptionLibraryScratch::Claim::Ask(claim, entry, hostContext, valueName, index);
  // Before the copy into the caller's field: a fault there leaves no load behind.
  library.Free();
  if (result == 0) {
    if (destination.text) {
      std::size_t length = 0;
      while (length + 1 < destination.width && room[length] != '\0') ++length;
      std::memcpy(destination.bytes, room, length);
      static_cast<char*>(destination.bytes)[length] = '\0';
    } else {
      std::memcpy(destination.bytes, room, destination.width);
    }
  }
  WipeAnswer(room);
  return result;
}

std::int32_t OptionLibraryBinding::QueryBoolean(const char* library, void* hostContext, const char* valueName,
                                                std::uint16_t index, std::uint16_t* destination) {
  return Query(library, "KTZADC_GetValueBoolean", hostContext, valueName, index,
               Destination{destination, sizeof *destination, false});
}

std::int32_t OptionLibraryBinding::QueryInteger(const char* library, void* hostContext, const char* valueName,
                                                std::uint16_t index, std::int32_t* destination) {
  return Query(library, "KTZADC_GetValueInteger", hostContext, valueName, index,
               Destination{destination, sizeof *destination, false});
}

std::int32_t OptionLibraryBinding::QueryString(const char* library, void* hostContext, const char* valueName,
                                               std::uint16_t index, char* field, std::size_t fieldSize) {
  return Query(library, "KTZADC_GetValueString", hostContext, valueName, index, Destination{field, fieldSize, true});
}

OptionLibraryBinding& ProcessOptionLibraryBinding() { return processBinding; }

const char* AcceptOptionLibraryPath(const char* path) { return processBinding.AcceptPath(path); }

std::int32_t QueryOptionBoolean(const char* library, void* hostContext, const char* valueName, std::uint16_t index,
                                std::uint16_t* destination) {
  return processBinding.QueryBoolean(library, hostContext, valueName, index, destination);
}

std::int32_t QueryOptionInteger(const char* library, void* hostContext, const char* valueName, std::uint16_t index,
                                std::int32_t* destination) {
  return processBinding.QueryInteger(library, hostContext, valueName, index, destination);
}

std::int32_t QueryOptionString(const char* library, void* hostContext, const char* valueName, std::uint16_t index,
                               char* field, std::size_t fieldSize) {
  return processBinding.QueryString(library, hostContext, valueName, index, field, fieldSize);
}

}  // namespace dezariz
