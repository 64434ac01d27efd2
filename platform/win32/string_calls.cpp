// Windows forwarders for platform/string_calls.h.
#include "platform/string_calls.h"

#include <windows.h>

namespace dezariz::platform {

char* lstrcpynA(char* destination, const char* source, int size) {
  // The kernel's copy guards its reads and gives null for a source it cannot
  // read (measured under Wine; Windows documents the same).
  return ::lstrcpynA(destination, source, size);
}

}  // namespace dezariz::platform
