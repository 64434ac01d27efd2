// Calls of the slim lock area (see platform/handles.h): a lock that needs no
// set-up and no tear-down, so that state outside the attach can carry one.
#pragma once

namespace dezariz::platform {

// Storage for an SRWLOCK: one pointer, all zero while nobody holds it
// (SRWLOCK_INIT), so a zero-initialised lock is ready. The Windows side
// checks that it fits.
struct SlimLock {
  void* opaque = nullptr;
};

// Exclusive only. Not recursive: a thread that holds the lock must not take it again.
void AcquireSRWLockExclusive(SlimLock* lock);
void ReleaseSRWLockExclusive(SlimLock* lock);

// The lock's guard: held for the guard's lifetime.
class SlimLockGuard {
 public:
  explicit SlimLockGuard(SlimLock* lock) : lock(lock) { AcquireSRWLockExclusive(lock); }
  SlimLockGuard(const SlimLockGuard&) = delete;
  SlimLockGuard& operator=(const SlimLockGuard&) = delete;
  ~SlimLockGuard() { ReleaseSRWLockExclusive(lock); }

 private:
  SlimLock* lock;
};

}  // namespace dezariz::platform
