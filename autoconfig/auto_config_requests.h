// Requests 605, 1002 and 1003: the option source and auto-configuration. The
// host's records arrive untyped and are reached through their views only.
#pragma once

#include <cstdint>

#include "src/common/request_types.h"

namespace dezariz {

void QueryOptionSourceInterface(ModelId model, OutValue<std::uint32_t> out);  // 605
void QueryOptionLibraryInfo(ModelId model, void* record);                     // 1002
void RunAutoConfiguration(ModelId model, const void* request, void* result);  // 1003

}  // namespace dezariz
