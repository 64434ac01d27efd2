// The routing of OupmFunction: a request code finds its handler through a
// table, one row per routed code.
#pragma once

#include <cstdint>

#include "common/request_types.h"

namespace dezariz {

// Every row's handler takes the call's arguments as they arrive; the model is
// already reduced to its low 16 bits.
using RequestHandler = std::intptr_t (*)(ModelId model, std::intptr_t in, void* out);

// The handler routed for the code, null for a code without one.
RequestHandler FindRoute(RequestCode request);

}  // namespace dezariz
