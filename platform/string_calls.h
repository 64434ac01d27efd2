// Calls of the string area (see platform/handles.h): texts the module is
// handed by others and cannot trust to end where they should.
#pragma once

#include <cstddef>

namespace dezariz::platform {

// Copies at most size - 1 characters of `source` and a terminator into
// `destination` (size at least 1). Reads no byte after the terminator or past
// the size - 1st character. Returns null, with `destination` ending in a
// terminator within its size, when `source` is null or runs into memory that
// cannot be read: Windows catches the fault for the caller.
char* lstrcpynA(char* destination, const char* source, int size);

}  // namespace dezariz::platform
