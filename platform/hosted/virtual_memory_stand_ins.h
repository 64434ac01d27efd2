// Controls of the hosted stand-ins for platform/virtual_memory_calls.h: real
// pages of this process (reserved without access, committed read/write), so
// that a write past a committed range faults as it would on Windows.
#pragma once

#include <cstddef>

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

enum class PageAccess { kOutside, kNoAccess, kReadWrite };
// What the page holding `address` allows; kOutside when no reservation holds it.
PageAccess AccessAt(const void* address);

}  // namespace dezariz::platform::hosted
