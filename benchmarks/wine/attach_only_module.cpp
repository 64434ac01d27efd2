// The floor of the module's load that its own code cannot go below: the
// module's resources and its attach and detach, which read the registry twice
// and make and destroy a heap, and nothing else.
#include <cstdint>

#include "common/module_state.h"

namespace {
constinit bool attached = false;
}

extern "C" int DllMain(void* moduleHandle, std::uint32_t reason, void* /*reserved*/) {
  if (reason == 1) {
    attached = dezariz::ModuleAttach(static_cast<dezariz::platform::ModuleHandle>(moduleHandle));
    return attached ? 1 : 0;
  }
  if (reason == 0 && attached) {
    attached = false;
    dezariz::ModuleDetach();
  }
  return 1;
}
