// The seam between the module and Windows: one header per area names the
// Win32 calls the module makes, under their Windows names and with only what
// the module needs of each. The win64 flavour forwards them to Windows
// (platform/win32); the hosted flavour stands in for them (platform/hosted),
// with switches that make each one fail. This header holds the seam's handle
// types, one per kind; none is ever dereferenced by the module.
#pragma once

namespace dezariz::platform {

// An HMODULE: this module's own, or that of a library it looked up or loaded.
using ModuleHandle = struct ModuleHandleTag*;
using HeapHandle = void*;     // HANDLE of a heap
using FileHandle = void*;     // HANDLE of a file
using RegKey = void*;         // HKEY
using PrinterHandle = void*;  // the spooler's open printer, as the host hands it over

}  // namespace dezariz::platform
