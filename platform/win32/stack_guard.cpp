// The stack protector's guard and its failure handlers, in place of the
// runtime's libssp objects: libssp seeds the guard through CryptAcquireContext,
// which loads a cryptographic provider on every load of the module (about
// 0.7 ms under Wine, six times an empty DLL's whole load). The system's own
// random source gives the same kind of seed for a few microseconds.
//
// The guard is seeded by a constructor, which the C runtime's DLL start-up
// runs before DllMain and before any of the module's own code.
#include <windows.h>

#include <cstdint>

// A function compiled with the protector must not seed the guard it checks.
#define DEZARIZ_UNPROTECTED __attribute__((no_stack_protector, used))

extern "C" {

// The value every protected frame copies below its return address and checks
// before it returns. Never 0 once seeded, so an early frame cannot pass by luck.
std::uintptr_t __stack_chk_guard = 0x2f8c'58a1'93d6'e74bULL;

// SystemFunction036 is the name advapi32.dll exports RtlGenRandom under.
BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

// A smashed stack or a fortified call's overflow: nothing of this process can
// be trusted any more, so it ends at once with the status Windows uses for it.
__attribute__((noreturn)) DEZARIZ_UNPROTECTED void __stack_chk_fail() {
  TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
  __builtin_trap();
}
__attribute__((noreturn)) DEZARIZ_UNPROTECTED void __stack_chk_fail_local() { __stack_chk_fail(); }
__attribute__((noreturn)) DEZARIZ_UNPROTECTED void __chk_fail() { __stack_chk_fail(); }

}  // extern "C"

namespace {

DEZARIZ_UNPROTECTED __attribute__((constructor)) void SeedStackGuard() {
  std::uintptr_t seed = 0;
  if (!SystemFunction036(&seed, sizeof seed)) {
    // No random source: what the process and the moment make unique.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    seed = static_cast<std::uintptr_t>(now.QuadPart) ^ (std::uintptr_t{GetCurrentProcessId()} << 32) ^
           GetCurrentThreadId() ^ reinterpret_cast<std::uintptr_t>(&seed);
  }
  if (seed != 0) __stack_chk_guard = seed;
}

}  // namespace
