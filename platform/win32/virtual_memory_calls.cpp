// Windows forwarders for platform/virtual_memory_calls.h.
#include "platform/virtual_memory_calls.h"

#include <windows.h>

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

std::uint32_t GetCurrentThreadId() { return ::GetCurrentThreadId(); }

void BeforeRoomClaim() {}

}  // namespace dezariz::platform
