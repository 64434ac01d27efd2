// Stand-ins for platform/slim_lock_calls.h: a spin lock in the lock's own
// storage, which holds the address of the holding thread's token, so that the
// misuse Windows punishes with a hang (taking it twice on one thread) or
// leaves undefined (releasing a lock one does not hold) shows instead.
#include "platform/slim_lock_calls.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/hosted/runtime_stand_ins.h"

namespace dezariz::platform {
namespace {

thread_local char holderToken;

std::atomic_ref<void*> Word(SlimLock* lock) { return std::atomic_ref<void*>(lock->opaque); }

}  // namespace

void AcquireSRWLockExclusive(SlimLock* lock) {
  void* const self = &holderToken;
  if (Word(lock).load(std::memory_order_relaxed) == self) {
    // On Windows the thread would wait for itself for ever.
    dezariz::platform::hosted::Misuse().push_back("AcquireSRWLockExclusive by the thread that holds it");
    std::abort();
  }
  void* expected = nullptr;
  while (!Word(lock).compare_exchange_weak(expected, self, std::memory_order_acquire, std::memory_order_relaxed)) {
    expected = nullptr;
    std::this_thread::yield();
  }
}

void ReleaseSRWLockExclusive(SlimLock* lock) {
  void* expected = &holderToken;
  if (!Word(lock).compare_exchange_strong(expected, nullptr, std::memory_order_release, std::memory_order_relaxed))
    dezariz::platform::hosted::Misuse().push_back("ReleaseSRWLockExclusive by a thread that does not hold it");
}

}  // namespace dezariz::platform
