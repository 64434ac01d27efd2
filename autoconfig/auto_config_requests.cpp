#include "autoconfig/auto_config_requests.h"

namespace dezariz {

// Not built yet: routed, and out is left alone.
void QueryOptionSourceInterface(ModelId, OutValue<std::uint32_t>) {}
void QueryOptionLibraryInfo(ModelId, OptionLibraryInfo*) {}
void RunAutoConfiguration(ModelId, const AutoConfigRequest*, AutoConfigResult*) {}

}  // namespace dezariz
