// Windows forwarders for platform/virtual_memory_calls.h.
#include "platform/virtual_memory_calls.h"

#include <windows.h>

#include <cstddef>

namespace dezariz::platform {

// The forwarders below pass type and protection on untranslated, so each portable constant must
// equal its Windows value; a difference stops the build here.
static_assert(kMemCommit == MEM_COMMIT);
static_assert(kMemReserve == MEM_RESERVE);
static_assert(kMemRelease == MEM_RELEASE);
static_assert(kPageNoAccess == PAGE_NOACCESS);
static_assert(kPageReadWrite == PAGE_READWRITE);

void* VirtualAlloc(void* address, std::size_t size, std::uint32_t type, std::uint32_t protection) {
  // Without the leading :: the name would find this forwarder itself and recurse without end.
  return ::VirtualAlloc(address, size, type, protection);
}

bool VirtualFree(void* address, std::size_t size, std::uint32_t type) {
  return ::VirtualFree(address, size, type) != FALSE;
}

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

bool CallStillRuns(const void* function, std::uintptr_t frameStack) {
  CONTEXT context;
  RtlCaptureContext(&context);
#if defined(__x86_64__)
  DWORD64& stack = context.Rsp;
  DWORD64& code = context.Rip;
#else
  DWORD64& stack = context.Sp;
  DWORD64& code = context.Pc;
#endif
  for (int step = 0; step < 100000; ++step) {
    if (stack > frameStack) return false;  // above where that frame would be
    DWORD64 imageBase = 0;
    PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(code, &imageBase, nullptr);
    if (entry == nullptr) return true;  // foreign code without unwind data
    if (stack == frameStack && imageBase + entry->BeginAddress == reinterpret_cast<DWORD64>(function)) return true;
    void* handlerData = nullptr;
    DWORD64 establisher = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, code, entry, &context, &handlerData, &establisher, nullptr);
    if (code == 0) return true;
  }
  return true;
}

void BeforeRoomClaim() {}

}  // namespace dezariz::platform
