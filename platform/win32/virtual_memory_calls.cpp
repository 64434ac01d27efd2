// Windows forwarders for platform/virtual_memory_calls.h.
#include "platform/virtual_memory_calls.h"

#include <windows.h>

#include <cstddef>

namespace dezariz::platform {

static_assert(kMemCommit == MEM_COMMIT);
static_assert(kMemReserve == MEM_RESERVE);
static_assert(kMemRelease == MEM_RELEASE);
static_assert(kPageNoAccess == PAGE_NOACCESS);
static_assert(kPageReadWrite == PAGE_READWRITE);

void* VirtualAlloc(void* address, std::size_t size, std::uint32_t type, std::uint32_t protection) {
  return ::VirtualAlloc(address, size, type, protection);
}

bool VirtualFree(void* address, std::size_t size, std::uint32_t type) {
  return ::VirtualFree(address, size, type) != FALSE;
}

std::uint32_t GetCurrentThreadId() { return ::GetCurrentThreadId(); }

// NT_TIB.StackBase of the thread's environment block, which SwitchToFiber
// keeps up to date. Read straight from the block: the header's accessor trips
// the compiler's bounds check on a zero-length array.
std::uintptr_t CurrentStackBase() {
  static_assert(offsetof(NT_TIB, StackBase) == 8);
  std::uintptr_t base;
#if defined(__x86_64__)
  __asm__ volatile("movq %%gs:8, %0" : "=r"(base));
#elif defined(__aarch64__)
  __asm__ volatile("ldr %0, [x18, #8]" : "=r"(base));
#else
#error "a 64-bit Windows target"
#endif
  return base;
}

void BeforeRoomClaim() {}

}  // namespace dezariz::platform
