// The handle types of the seam, one per kind. None is ever dereferenced by
// the module.
#pragma once

namespace dezariz::platform {

// An HMODULE: this module's own, or that of a library it looked up or loaded.
using ModuleHandle = struct ModuleHandleTag*;
using HeapHandle = void*;     // HANDLE of a heap
using FileHandle = void*;     // HANDLE of a file
using RegKey = void*;         // HKEY
using PrinterHandle = void*;  // the spooler's open printer, as the host hands it over

}  // namespace dezariz::platform
