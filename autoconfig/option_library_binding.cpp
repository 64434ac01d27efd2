#include "autoconfig/option_library_binding.h"

#include <cstring>

namespace dezariz {
namespace {

// One load of the option library, freed through the cached entry when it goes.
class LoadedOptionLibrary {
 public:
  LoadedOptionLibrary(const LoaderEntryCache& entries, const char* path)
      : entries_(entries), library_(entries.loadLibraryEx(path, /*file=*/nullptr, kLoadWithAlteredSearchPath)) {}
  LoadedOptionLibrary(const LoadedOptionLibrary&) = delete;
  LoadedOptionLibrary& operator=(const LoadedOptionLibrary&) = delete;
  ~LoadedOptionLibrary() {
    if (library_ != nullptr) entries_.freeLibrary(library_);
  }

  bool IsLoaded() const { return library_ != nullptr; }
  OptionLibraryExport Find(const char* exportName) const {
    return reinterpret_cast<OptionLibraryExport>(entries_.getProcAddress(library_, exportName));
  }

 private:
  const LoaderEntryCache& entries_;
  platform::LibraryHandle library_;
};

constinit OptionLibraryBinding processBinding;

}  // namespace

bool OptionLibraryBinding::LatchPath(const char* path) {
  if (path == nullptr) return false;
  // Byte for byte: the same path in other letter case is another path.
  if (path_[0] != '\0') return std::strcmp(path, path_) == 0;

  std::size_t length = 0;
  while (length < kOptionLibraryPathSize && path[length] != '\0') ++length;
  // A cut path would name a file the host never named: refuse it whole.
  if (length == kOptionLibraryPathSize) return false;
  std::memcpy(path_, path, length + 1);  // an empty path latches nothing
  return true;
}

bool OptionLibraryBinding::ResolveLoaderEntries() {
  if (entries_.kernel != nullptr) return true;
  LoaderEntryCache found;
  found.kernel = platform::GetModuleHandleA("KERNEL32");
  if (found.kernel == nullptr) return false;
  found.loadLibraryEx = reinterpret_cast<platform::LoadLibraryExAEntry>(
      platform::GetProcAddress(found.kernel, "LoadLibraryExA"));
  found.freeLibrary =
      reinterpret_cast<platform::FreeLibraryEntry>(platform::GetProcAddress(found.kernel, "FreeLibrary"));
  found.getProcAddress = reinterpret_cast<platform::GetProcAddressEntry>(
      platform::GetProcAddress(found.kernel, "GetProcAddress"));
  if (found.loadLibraryEx == nullptr || found.freeLibrary == nullptr || found.getProcAddress == nullptr)
    return false;  // nothing kept: the next query tries again
  entries_ = found;
  return true;
}

std::int32_t OptionLibraryBinding::Query(const char* exportName, void* hostContext, const char* valueName,
                                         std::uint16_t index, void* destination) {
  if (!ResolveLoaderEntries()) return kBindingFailed;
  // An empty latched path fails to load, so no separate test for it.
  const LoadedOptionLibrary library(entries_, path_);
  if (!library.IsLoaded()) return kBindingFailed;
  const OptionLibraryExport entry = library.Find(exportName);
  if (entry == nullptr) return kBindingFailed;
  return entry(hostContext, valueName, index, destination);
}

std::int32_t OptionLibraryBinding::QueryBoolean(void* hostContext, const char* valueName, std::uint16_t index,
                                                std::uint16_t* destination) {
  return Query("KTZADC_GetValueBoolean", hostContext, valueName, index, destination);
}

std::int32_t OptionLibraryBinding::QueryInteger(void* hostContext, const char* valueName, std::uint16_t index,
                                                std::int32_t* destination) {
  return Query("KTZADC_GetValueInteger", hostContext, valueName, index, destination);
}

std::int32_t OptionLibraryBinding::QueryString(void* hostContext, const char* valueName, std::uint16_t index,
                                               char* destination) {
  return Query("KTZADC_GetValueString", hostContext, valueName, index, destination);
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

std::int32_t QueryOptionString(void* hostContext, const char* valueName, std::uint16_t index,
                               char* destination) {
  return processBinding.QueryString(hostContext, valueName, index, destination);
}

}  // namespace dezariz
