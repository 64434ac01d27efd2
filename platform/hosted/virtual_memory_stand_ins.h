// Controls of the hosted stand-ins for platform/virtual_memory_calls.h: real
// pages of this process (reserved without access, committed read/write), so
// that a write past a committed range faults as it would on Windows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dezariz::platform::hosted {

struct VirtualMemorySwitches {
  bool failReserve = false;
  bool failCommit = false;
  // BeforeRoomClaim gives the processor away, so that racing claims interleave.
  bool interleaveClaims = false;
};
// Left alone by ResetRuntime: a test that sets a switch clears it again.
VirtualMemorySwitches& MemorySwitches();

// Reservations not yet released.
std::size_t Reservations();

// What CurrentStackBase answers on this thread from now on, as if it ran on
// another stack (a fiber's); 0 gives back the thread's own.
void SetStackBaseForThisThread(std::uintptr_t base);

enum class PageAccess { kOutside, kNoAccess, kReadWrite };
// What the page holding `address` allows; kOutside when no reservation holds it.
PageAccess AccessAt(const void* address);

}  // namespace dezariz::platform::hosted
