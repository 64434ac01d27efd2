// Stand-in for platform/string_calls.h: a source byte on a page that the
// virtual memory stand-in holds without access is not read, and the copy
// gives null as the kernel's does, instead of faulting.
#include "platform/string_calls.h"

#include <cstdint>

#include "platform/hosted/stand_in_scope.h"
#include "platform/hosted/virtual_memory_stand_ins.h"
#include "platform/virtual_memory_calls.h"

namespace dezariz::platform {

char* lstrcpynA(char* destination, const char* source, int size) {
  hosted::StandInScope scope;
  if (destination == nullptr || size <= 0) return nullptr;
  int copied = 0;
  for (; copied + 1 < size; ++copied) {
    // Access is per page: looked up for the first byte and at each page start.
    const bool pageStart = copied == 0 || reinterpret_cast<std::uintptr_t>(source + copied) % kPageSize == 0;
    if (source == nullptr || (pageStart && hosted::AccessAt(source + copied) == hosted::PageAccess::kNoAccess)) {
      destination[copied] = '\0';
      return nullptr;
    }
    destination[copied] = source[copied];
    if (source[copied] == '\0') return destination;
  }
  destination[copied] = '\0';
  return destination;
}

}  // namespace dezariz::platform
