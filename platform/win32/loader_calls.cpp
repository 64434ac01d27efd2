// Windows forwarders for platform/loader_calls.h.
#include "platform/loader_calls.h"

#include <windows.h>

namespace dezariz::platform {

// Passes each lookup to the Windows function of the same name, casting only the handle and pointer
// types, so null stays null.
LibraryHandle GetModuleHandleA(const char* moduleName) {
  return reinterpret_cast<LibraryHandle>(::GetModuleHandleA(moduleName));
}

ExportAddress GetProcAddress(LibraryHandle library, const char* exportName) {
  return reinterpret_cast<ExportAddress>(::GetProcAddress(reinterpret_cast<HMODULE>(library), exportName));
}

}  // namespace dezariz::platform
