// The module's one process-wide record, and the load and unload that fill and
// release it. Written only by ModuleAttach and ModuleDetach; read by the log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/runtime_calls.h"

namespace dezariz {

// Names and paths live in buffers of this many UTF-16 units, the terminator included.
inline constexpr std::size_t kPathUnits = 260;

struct ModuleState {
  platform::ModuleHandle moduleHandle;
  std::int32_t logLevel;               // 0 (off) or the lowest level written, 1 to 5
  wchar_t moduleFileName[kPathUnits];  // name and extension of the module's file
  platform::HeapHandle heap;           // the private heap; null when there is none
  platform::CriticalSection lock;      // held while the heap is destroyed
};

// All zero until the first attach.
extern constinit ModuleState moduleState;

bool ModuleAttach(platform::ModuleHandle moduleHandle);
void ModuleDetach();
bool ReadModulePath();
void ReadDebugLevel();

}  // namespace dezariz
