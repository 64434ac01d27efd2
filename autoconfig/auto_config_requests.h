// Requests 605, 1002 and 1003: the option source and auto-configuration, for
// the model's option source (null when the model has none). The host's records
// arrive untyped and are reached through their views only.
#pragma once

#include <cstdint>

#include "common/option_source.h"
#include "common/request_types.h"

namespace dezariz {

void QueryOptionSourceInterface(const OptionSource* source, OutValue<std::uint32_t> out);  // 605
void QueryOptionLibraryInfo(const OptionSource* source, void* record);                     // 1002
void RunAutoConfiguration(const OptionSource* source, const void* request, void* result);  // 1003

}  // namespace dezariz
