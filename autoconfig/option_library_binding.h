// The binding to the option query library (qdpscssx.dll): the latched path,
// the kernel's loader entries, and the three queries, each of which loads the
// library, calls one export and frees the library again. The library writes
// every answer into a room of the scratch (autoconfig/option_library_scratch.h);
// only the destination's own bytes are copied out of it. No lock is held while
// the library runs (its DllMain included), so queries on several threads run
// at once and the library may call the module back.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/loader_calls.h"
#include "platform/slim_lock_calls.h"
#include "platform/string_calls.h"

namespace dezariz {

// 259 characters and the terminator: the path limit of the host's loader.
inline constexpr std::size_t kOptionLibraryPathSize = 260;

// Every failure of the binding itself; the library's own results pass through.
inline constexpr std::int32_t kBindingFailed = 1;

// Flag 8: the library's dependencies are looked for in its own folder first.
inline constexpr std::uint32_t kLoadWithAlteredSearchPath = 8;

// All three exports take the same arguments; the destination's type depends
// on the export (16-bit boolean, 32-bit signed integer, text).
using OptionLibraryExport = std::int32_t (*)(void* hostContext, const char* valueName, std::uint32_t index,
                                             void* destination);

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
  // A path longer than 259 characters, or one that runs into memory that
  // cannot be read, is refused and latches nothing. Safe from any number of
  // threads at once: exactly one path is latched, whole.
  bool LatchPath(const char* path) { return AcceptPath(path) != nullptr; }
  // As LatchPath, and the path a request that gave `path` loads the library
  // from, read once for the whole request: the latched text, or the empty
  // text (which loads nothing) for an empty path accepted before any latch,
  // even when another thread latches a path meanwhile. Null when refused.
  const char* AcceptPath(const char* path);
  // The latched path, or the empty text while none is; never a part of one.
  const char* LatchedPath() const;

  // The kernel's loader entries, looked up once per load without a lock: the
  // loader is foreign code too, and a thread that holds its lock may ask.
  // Threads that race here look up the same values. False when one is missing.
  bool ResolveLoaderEntries(LoaderEntryCache* resolved);

  // Back to what a fresh load has: nothing latched, nothing resolved. Only
  // while no query runs.
  void Reset();

  // Each query loads the library from `library`, a path AcceptPath gave.
  // On success the destination receives the answer's bytes (2 or 4); on
  // failure it is left as it was. An answer that writes nothing leaves it too.
  std::int32_t QueryBoolean(const char* library, void* hostContext, const char* valueName, std::uint16_t index,
                            std::uint16_t* destination);
  std::int32_t QueryInteger(const char* library, void* hostContext, const char* valueName, std::uint16_t index,
                            std::int32_t* destination);
  // The library is not told any size. On success `field` receives at most
  // fieldSize - 1 characters of the answer and the terminator, and no byte
  // after them; an answer that writes nothing gives the empty text. On failure
  // `field` is left as it was. fieldSize is at least 1.
  std::int32_t QueryString(const char* library, void* hostContext, const char* valueName, std::uint16_t index,
                           char* field, std::size_t fieldSize);

 private:
  struct Destination;
  std::int32_t Query(const char* library, const char* exportName, void* hostContext, const char* valueName,
                     std::uint16_t index, const Destination& destination);

  // Whole from the first byte once `latched` says so (release/acquire);
  // written only under lock, never cleared.
  char latchedPath[kOptionLibraryPathSize] = {};
  std::atomic<bool> latched{false};
  // The entries are complete once kernel is set (release/acquire); every
  // thread that stores them stores the same values.
  std::atomic<platform::LibraryHandle> kernel{nullptr};
  std::atomic<platform::LoadLibraryExAEntry> loadLibraryEx{nullptr};
  std::atomic<platform::FreeLibraryEntry> freeLibrary{nullptr};
  std::atomic<platform::GetProcAddressEntry> getProcAddress{nullptr};
  // Held across the latch's test and copy alone: never across the host's
  // text, the loader or anything of the option library.
  platform::SlimLock lock;
};

// The process-wide binding that the requests use, from any thread.
OptionLibraryBinding& ProcessOptionLibraryBinding();

// The process binding's AcceptPath and queries.
const char* AcceptOptionLibraryPath(const char* path);
std::int32_t QueryOptionBoolean(const char* library, void* hostContext, const char* valueName, std::uint16_t index,
                                std::uint16_t* destination);
std::int32_t QueryOptionInteger(const char* library, void* hostContext, const char* valueName, std::uint16_t index,
                                std::int32_t* destination);
std::int32_t QueryOptionString(const char* library, void* hostContext, const char* valueName, std::uint16_t index,
                               char* field, std::size_t fieldSize);

}  // namespace dezariz
