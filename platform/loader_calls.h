// Calls of the loader area (see platform/handles.h): module handles and
// exports. Loading and freeing libraries are not called through the seam: the
// option library binding looks LoadLibraryExA, FreeLibrary and GetProcAddress
// up in the kernel module at run time and calls the entries it was given.
#pragma once

#include <cstdint>

#include "platform/handles.h"

namespace dezariz::platform {

// The option library binding's name for a module handle.
using LibraryHandle = ModuleHandle;
// A FARPROC, as the compilers' generic function pointer: cast to the export's
// own type before it is called.
using ExportAddress = void (*)();

// The shapes of the kernel entries the binding looks up. x64 Windows has one
// calling convention, so these match the real functions (BOOL is int, DWORD
// is 32 bits).
using LoadLibraryExAEntry = LibraryHandle (*)(const char* path, void* file, std::uint32_t flags);
using FreeLibraryEntry = std::int32_t (*)(LibraryHandle library);
using GetProcAddressEntry = ExportAddress (*)(LibraryHandle library, const char* name);

// The handle of an already-loaded module, without loading anything; null when
// there is none. Not a load reference: never freed.
LibraryHandle GetModuleHandleA(const char* moduleName);

// The export's entry point, or null.
ExportAddress GetProcAddress(LibraryHandle library, const char* exportName);

}  // namespace dezariz::platform
