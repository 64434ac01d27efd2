// The loader's entry point.
#include <cstdint>

#include "autoconfig/option_library_scratch.h"
#include "common/module_state.h"

namespace {

constexpr std::uint32_t kProcessDetach = 0;
constexpr std::uint32_t kProcessAttach = 1;
constexpr std::uint32_t kThreadDetach = 3;

// Whether the process attach of this load succeeded: the process detach that
// follows a refused attach must not release anything a second time.
constinit bool attached = false;

}  // namespace

// The reason is a 32-bit value (a DWORD), whatever older samples typed it as.
extern "C" int DllMain(void* moduleHandle, std::uint32_t reason, void* /*reserved*/) {
  using namespace dezariz;
  switch (reason) {
    case kProcessAttach:
      // Only the attach's own steps: the option library's room is made by the
      // first query that needs it, so a host that never asks does not pay.
      attached = ModuleAttach(static_cast<platform::ModuleHandle>(moduleHandle));
      return attached ? 1 : 0;
    case kProcessDetach:
      if (!attached) return 0;
      attached = false;
      ReleaseOptionLibraryScratch();  // when a query made it
      ModuleDetach();
      return 1;
    case kThreadDetach:
      // A thread that ends takes back the rooms its faulted queries left,
      // wiped, rather than keeping them until the unload.
      if (attached) ReleaseOptionLibraryRoomsOfThisStack();
      return 1;
    default:  // thread attach
      return 1;
  }
}
