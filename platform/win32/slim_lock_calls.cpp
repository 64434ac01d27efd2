// Windows forwarders for platform/slim_lock_calls.h.
#include "platform/slim_lock_calls.h"

#include <windows.h>

namespace dezariz::platform {

// Forwards to Windows on the caller's own storage, cast in place, so size and alignment must match
// what an SRWLOCK needs; the thread that acquires must also release.
static_assert(sizeof(SlimLock) == sizeof(SRWLOCK));
static_assert(alignof(SlimLock) >= alignof(SRWLOCK));

namespace {
SRWLOCK* Native(SlimLock* lock) { return reinterpret_cast<SRWLOCK*>(lock); }
}  // namespace

void AcquireSRWLockExclusive(SlimLock* lock) { ::AcquireSRWLockExclusive(Native(lock)); }
void ReleaseSRWLockExclusive(SlimLock* lock) { ::ReleaseSRWLockExclusive(Native(lock)); }

}  // namespace dezariz::platform
