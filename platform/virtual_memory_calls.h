// Calls of the virtual memory area (see platform/handles.h): pages taken
// straight from the address space, outside every heap, for memory that has to
// end in a page nobody may touch.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dezariz::platform {

// Windows values the module passes; the Windows side checks each against its header.
inline constexpr std::uint32_t kMemCommit = 0x1000;
inline constexpr std::uint32_t kMemReserve = 0x2000;
inline constexpr std::uint32_t kMemRelease = 0x8000;
inline constexpr std::uint32_t kPageNoAccess = 0x01;
inline constexpr std::uint32_t kPageReadWrite = 0x04;

// x64 Windows has 4 KiB pages, always; a reservation starts on a 64 KiB boundary.
inline constexpr std::size_t kPageSize = 0x1000;

// Reserves (address null, kMemReserve) or commits (inside a reservation,
// kMemCommit) whole pages; null on failure. Committed pages read as zero.
void* VirtualAlloc(void* address, std::size_t size, std::uint32_t type, std::uint32_t protection);
// With kMemRelease and size 0, gives back the whole reservation that starts at `address`.
bool VirtualFree(void* address, std::size_t size, std::uint32_t type);

// The calling thread's system identifier, never 0.
std::uint32_t GetCurrentThreadId();

// The upper end of the stack the caller runs on, never 0: whose a claimed room
// is. A fiber has a stack of its own, so this changes with the fiber while the
// thread's identifier does not.
std::uintptr_t CurrentStackBase();

// Between a room claim's look at a free slot and its claim of it: nothing on
// Windows; hosted, a switch makes the thread step aside there, so that claims
// racing for one slot meet in that window.
void BeforeRoomClaim();

}  // namespace dezariz::platform
