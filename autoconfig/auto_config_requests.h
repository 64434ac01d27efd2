// Requests 605, 1002 and 1003: the option source and auto-configuration.
#pragma once

#include <cstdint>

#include "autoconfig/host_records.h"
#include "src/common/request_types.h"

namespace dezariz {

void QueryOptionSourceInterface(ModelId model, OutValue<std::uint32_t> out);      // 605
void QueryOptionLibraryInfo(ModelId model, OptionLibraryInfo* record);             // 1002
void RunAutoConfiguration(ModelId model, const AutoConfigRequest* request,
                          AutoConfigResult* result);                               // 1003

}  // namespace dezariz
