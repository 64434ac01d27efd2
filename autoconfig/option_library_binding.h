// The binding to the option query library (qdpscssx.dll): the latched path,
// the kernel's loader entries, and the three queries, each of which loads the
// library, calls one export and frees the library again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/loader_calls.h"

namespace dezariz {

// 259 characters and the terminator: the path limit of the host's loader.
inline constexpr std::size_t kOptionLibraryPathSize = 260;

// Every failure of the binding itself; the library's own results pass through.
inline constexpr std::int32_t kBindingFailed = 1;

// Flag 8: the library's dependencies are looked for in its own folder first.
inline constexpr std::uint32_t kLoadWithAlteredSearchPath = 8;

// All three exports take the same arguments; the destination's type depends
// on the export (16-bit boolean, 32-bit signed integer, text).
using OptionLibraryExport = std::int32_t (*)(void* hostContext, const char* valueName,
                                             std::uint32_t index, void* destination);

// Either the kernel handle and all three entries are set, or none of them is:
// the handle alone says whether the cache is resolved.
struct LoaderEntryCache {
  platform::LibraryHandle kernel = nullptr;
  platform::LoadLibraryExAEntry loadLibraryEx = nullptr;
  platform::FreeLibraryEntry freeLibrary = nullptr;
  platform::GetProcAddressEntry getProcAddress = nullptr;
};

class OptionLibraryBinding {
 public:
  // True when `path` may be used for the queries. The first non-empty path
  // that fits is latched for good; afterwards only the same text is accepted.
  // A path longer than 259 characters is refused and latches nothing.
  bool LatchPath(const char* path);
  const char* LatchedPath() const { return path_; }

  bool ResolveLoaderEntries();

  std::int32_t QueryBoolean(void* hostContext, const char* valueName, std::uint16_t index,
                            std::uint16_t* destination);
  std::int32_t QueryInteger(void* hostContext, const char* valueName, std::uint16_t index,
                            std::int32_t* destination);
  // The library is not told the destination's size.
  std::int32_t QueryString(void* hostContext, const char* valueName, std::uint16_t index,
                           char* destination);

 private:
  std::int32_t Query(const char* exportName, void* hostContext, const char* valueName,
                     std::uint16_t index, void* destination);

  char path_[kOptionLibraryPathSize] = {};  // empty until latched; never cleared
  LoaderEntryCache entries_;
};

// The process-wide binding that the requests use. Written without a lock: the
// host runs requests 1003 one at a time.
OptionLibraryBinding& ProcessOptionLibraryBinding();

bool LatchOptionLibraryPath(const char* path);
std::int32_t QueryOptionBoolean(void* hostContext, const char* valueName, std::uint16_t index,
                                std::uint16_t* destination);
std::int32_t QueryOptionInteger(void* hostContext, const char* valueName, std::uint16_t index,
                                std::int32_t* destination);
std::int32_t QueryOptionString(void* hostContext, const char* valueName, std::uint16_t index,
                               char* destination);

}  // namespace dezariz
