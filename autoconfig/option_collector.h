// The option collector: which installable options the printer has, read from
// the spooler's printer data or asked of the option query library, as the
// keyword/option pairs of the driver's printer description.
#pragma once

#include <cstddef>
#include <cstdint>

#include "autoconfig/host_records.h"

namespace dezariz {

// Fills the host's AutoConfigResult from no pairs on. A collection that fails
// part-way keeps the pairs it appended, and request 1003 carries on either way,
// so there is no result to report. The option library is loaded from `library`.
void CollectInstalledOptions(const char* library, void* hostContext, void* result);

// Megabytes to the option name; sizes above the largest fall back to the smallest.
const char* MemoryOptionName(std::int32_t megabytes);

}  // namespace dezariz
