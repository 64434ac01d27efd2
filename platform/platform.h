// The seam between the module and Windows: the Win32 calls the module makes,
// under their Windows names and with only what the module needs of each. The
// win64 flavour forwards them to Windows (platform/win32); the hosted flavour
// stands in for them (platform/hosted), with switches that make each one fail.
// One header per area; this one gathers them.
#pragma once

#include "platform/loader_calls.h"          // module handles, exports, loading and freeing libraries
#include "platform/runtime_calls.h"         // heap, lock, module path, registry, strings, log file
#include "platform/slim_lock_calls.h"       // locks without set-up
#include "platform/spooler_calls.h"         // printer data
#include "platform/string_calls.h"          // texts from others, copied without faulting
#include "platform/virtual_memory_calls.h"  // pages outside every heap
