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

// The upper end of the stack the caller runs on, never 0: whose a claimed room
// is. A fiber has a stack of its own, so this changes with the fiber while the
// thread's identifier does not.
std::uintptr_t CurrentStackBase();

// The caller's stack pointer. Inside a function's body it stays where the
// prologue left it (64-bit Windows' unwinding requires as much), so it is where
// it stands at each call the function makes.
[[gnu::always_inline]] inline std::uintptr_t StackPointer() {
  std::uintptr_t stack;
#if defined(__x86_64__)
  __asm__ volatile("movq %%rsp, %0" : "=r"(stack));
#elif defined(__aarch64__)
  __asm__ volatile("mov %0, sp" : "=r"(stack));
#else
#error "a 64-bit target"
#endif
  return stack;
}

// Whether the frame of `function` whose stack pointer is `frameStack` (its
// StackPointer()) is still under way above the caller of this one, on its
// stack: a walk up the stack meets it, or passes above where it would be. True
// too when the walk cannot tell (a frame it cannot unwind), for a caller that
// keeps what it cannot prove gone.
bool CallStillRuns(const void* function, std::uintptr_t frameStack);

// Between a room claim's look at a free slot and its claim of it: nothing on
// Windows; hosted, a switch makes the thread step aside there, so that claims
// racing for one slot meet in that window.
void BeforeRoomClaim();

}  // namespace dezariz::platform
