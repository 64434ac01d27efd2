// Calls of the spooler area (see platform/handles.h): printer data.
#pragma once

#include <cstdint>

#include "platform/error_codes.h"
#include "platform/handles.h"

namespace dezariz::platform {

// Reads the printer-data value `valueName` kept for the printer. Writes its
// stored size to *needed and the value into `data` only when it fits `size`.
// Returns kErrorSuccess, else another Win32 error code.
std::uint32_t GetPrinterDataA(PrinterHandle printer, const char* valueName, std::uint32_t* type, void* data,
                              std::uint32_t size, std::uint32_t* needed);

}  // namespace dezariz::platform
