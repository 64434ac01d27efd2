// Stand-ins for platform/virtual_memory_calls.h; see
// platform/hosted/virtual_memory_stand_ins.h. Calls go to the runtime journal,
// as "VirtualAlloc(base+0x1000, 0x10000, 0x1000, 0x4)", addresses relative to
// their reservation so that journals compare from run to run.
#include "platform/virtual_memory_calls.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unwind.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/hosted/runtime_stand_ins.h"
#include "platform/hosted/stand_in_scope.h"
#include "platform/hosted/virtual_memory_stand_ins.h"

namespace dezariz {
namespace {

// One mapped range. The size is kept in whole pages, and any page that no entry of the committed
// map covers is still mapped without access, so touching it faults.
struct Reservation {
  std::size_t size;
  std::map<std::size_t, std::size_t> committed;  // offset to length, whole pages
};

// The mutex guards the reservations, which threads look up, add and erase concurrently.
struct VirtualMemory {
  std::mutex mutex;
  platform::hosted::VirtualMemorySwitches switches;
  std::map<std::uintptr_t, Reservation> reservations;  // by base address
};

// Built on the first call, which C++ makes safe when threads race for it.
VirtualMemory& State() {
  static VirtualMemory memory;
  return memory;
}

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// The reservation holding `address`, or the end.
std::map<std::uintptr_t, Reservation>::iterator Holding(VirtualMemory& s, std::uintptr_t address) {
  // upper_bound finds the first base above the address, so the entry before it is the only one
  // that can hold it. With a base of 0x10000 and a size of 0x2000, 0x11fff is held and 0x12000 is
  // not. The caller must hold the mutex for as long as it uses the iterator.
  auto it = s.reservations.upper_bound(address);
  if (it == s.reservations.begin()) return s.reservations.end();
  --it;
  return address < it->first + it->second.size ? it : s.reservations.end();
}

}  // namespace

namespace platform::hosted {

// The reference bypasses the mutex, so switches are to be set while no other thread is making
// calls here.
VirtualMemorySwitches& MemorySwitches() { return State().switches; }

std::size_t Reservations() {
  std::lock_guard<std::mutex> hold(State().mutex);
  return State().reservations.size();
}

PageAccess AccessAt(const void* address) {
  VirtualMemory& s = State();
  // The mutex is not recursive, so code that already holds it must call Holding rather than this
  // function.
  std::lock_guard<std::mutex> hold(s.mutex);
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  const auto it = Holding(s, at);
  if (it == s.reservations.end()) return PageAccess::kOutside;
  const std::size_t offset = at - it->first;
  // Ranges start and end on page boundaries, so the answer is the same for every byte of a page.
  for (const auto& [start, length] : it->second.committed)
    if (offset >= start && offset < start + length) return PageAccess::kReadWrite;
  return PageAccess::kNoAccess;
}

}  // namespace platform::hosted

namespace platform {

void* VirtualAlloc(void* address, std::size_t size, std::uint32_t type, std::uint32_t protection) {
  platform::hosted::StandInScope scope;
  VirtualMemory& s = State();
  // Held across the journal line as well, so lines from racing threads appear in the order their
  // calls took effect.
  std::lock_guard<std::mutex> hold(s.mutex);
  // Rounds up to whole pages: 1 becomes 0x1000, 0x1000 stays, 0x1001 becomes 0x2000.
  const std::size_t pages = (size + kPageSize - 1) / kPageSize * kPageSize;

  if (type == kMemReserve) {
    // Written before any check, so refused and failed reservations show too, with the size as
    // passed rather than rounded.
    dezariz::platform::hosted::Journal().push_back("VirtualAlloc(" + Hex(reinterpret_cast<std::uintptr_t>(address)) +
                                                   ", " + Hex(size) + ", " + Hex(type) + ", " + Hex(protection) + ")");
    if (address != nullptr || protection != kPageNoAccess || size == 0) {
      dezariz::platform::hosted::Misuse().push_back(
          "VirtualAlloc: only fresh reservations without access are stood in for");
      return nullptr;
    }
    if (s.switches.failReserve) return nullptr;
    // PROT_NONE makes every touch fault until a commit. Failure comes back as MAP_FAILED, not
    // null, and has to be translated.
    void* base = mmap(nullptr, pages, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    s.reservations[reinterpret_cast<std::uintptr_t>(base)] = Reservation{pages, {}};
    return base;
  }

  if (type == kMemCommit) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto it = Holding(s, at);
    const std::string where = it == s.reservations.end() ? Hex(at) : "base+" + Hex(at - it->first);
    dezariz::platform::hosted::Journal().push_back("VirtualAlloc(" + where + ", " + Hex(size) + ", " + Hex(type) +
                                                   ", " + Hex(protection) + ")");
    // The end test must come first, since the later ones dereference the iterator. In a
    // reservation of 0x3000, committing 0x1000 at base+0x2000 just fits, while 0x1001 rounds to
    // 0x2000 and is refused.
    if (it == s.reservations.end() || at % kPageSize != 0 || at - it->first + pages > it->second.size ||
        protection != kPageReadWrite) {
      dezariz::platform::hosted::Misuse().push_back("VirtualAlloc: commit outside a reservation, or not read/write");
      return nullptr;
    }
    if (s.switches.failCommit) return nullptr;
    // Fresh anonymous pages read as zero, so nothing needs clearing here.
    if (mprotect(address, pages, PROT_READ | PROT_WRITE) != 0) return nullptr;
    it->second.committed[at - it->first] = pages;
    return address;
  }

  // The type is compared whole, so reserve and commit combined (0x3000) also ends here, without a
  // journal line.
  dezariz::platform::hosted::Misuse().push_back("VirtualAlloc: allocation type " + Hex(type) + " is not stood in for");
  return nullptr;
}

bool VirtualFree(void* address, std::size_t size, std::uint32_t type) {
  platform::hosted::StandInScope scope;
  VirtualMemory& s = State();
  std::lock_guard<std::mutex> hold(s.mutex);
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  // An exact lookup, unlike Holding: an address inside a reservation but not at its base is
  // refused.
  const auto it = s.reservations.find(at);
  dezariz::platform::hosted::Journal().push_back("VirtualFree(" +
                                                 std::string(it != s.reservations.end() ? "base" : Hex(at)) + ", " +
                                                 Hex(size) + ", " + Hex(type) + ")");
  if (it == s.reservations.end() || size != 0 || type != kMemRelease) {
    dezariz::platform::hosted::Misuse().push_back("VirtualFree other than the release of a whole reservation");
    return false;
  }
  // The length comes from the record, as the caller passes 0. Unmapping and erasing under one lock
  // keeps a new mapping at the same address from meeting the old entry.
  munmap(address, it->second.size);
  s.reservations.erase(it);
  return true;
}

namespace {
// Zero means no override.
thread_local std::uintptr_t stackBaseOverride = 0;
}  // namespace

std::uintptr_t CurrentStackBase() {
  // Tested on every call, ahead of the cached value, so an override can be set or lifted at any
  // time.
  if (stackBaseOverride != 0) return stackBaseOverride;
  thread_local const std::uintptr_t base = [] {
    pthread_attr_t attributes;
    void* low = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstack(&attributes, &low, &size);
      pthread_attr_destroy(&attributes);
    }
    // pthread_attr_getstack gives the lowest address, so adding the size gives the upper end:
    // 0x10000 and 0x8000 give 0x18000.
    return reinterpret_cast<std::uintptr_t>(low) + size;
  }();
  return base;
}

namespace {
struct CallWalk {
  std::uintptr_t function, frameStack;
  bool runs = true;  // until the walk says otherwise
};
// Each step's stack pointer is its frame's where it made its call.
_Unwind_Reason_Code WalkStep(_Unwind_Context* context, void* walk) {
  // The stack grows down, so a walk towards the callers sees rising values. With frameStack
  // 0x1000, a step at 0xf80 is a deeper call and is passed over. A step at 0x1000 in the function
  // itself proves the call runs; one at 0x1000 in another function settles nothing, and the next
  // step above, say 0x1040, proves it gone.
  auto* w = static_cast<CallWalk*>(walk);
  const std::uintptr_t stack = _Unwind_GetCFA(context);
  if (stack < w->frameStack) return _URC_NO_REASON;
  if (stack == w->frameStack && _Unwind_GetRegionStart(context) != w->function) return _URC_NO_REASON;
  w->runs = stack == w->frameStack;
  // Any code but _URC_NO_REASON stops the walk; by here the answer is final either way.
  return _URC_END_OF_STACK;
}
}  // namespace

bool CallStillRuns(const void* function, std::uintptr_t frameStack) {
  CallWalk walk{reinterpret_cast<std::uintptr_t>(function), frameStack};
  // The returned code is ignored because the answer is left in walk, which still says true if the
  // walk ended early.
  _Unwind_Backtrace(&WalkStep, &walk);
  return walk.runs;
}

void BeforeRoomClaim() {
  // Read without the lock: a test sets it before its threads start.
  if (State().switches.interleaveClaims) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace platform

namespace platform::hosted {
void SetStackBaseForThisThread(std::uintptr_t base) { platform::stackBaseOverride = base; }
}  // namespace platform::hosted
}  // namespace dezariz
