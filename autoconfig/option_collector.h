// The option collector: which installable options the printer has, read from
// the spooler's printer data or asked of the option query library, as the
// keyword/option pairs of the driver's printer description.
#pragma once

#include <cstddef>
#include <cstdint>

#include "autoconfig/host_records.h"

namespace dezariz {

// Fills the host's AutoConfigResult from no pairs on. True when the collection
// succeeded.
bool CollectInstalledOptions(void* hostContext, void* result);

// Stores the pair at pairs[pairCount] when both texts are there. The host's
// array holds four and a collection appends at most four.
void AppendOptionPair(void* result, const char* keyword, const char* option);

// Megabytes to the option name; sizes above the largest fall back to the smallest.
const char* MemoryOptionName(std::int32_t megabytes);

}  // namespace dezariz
