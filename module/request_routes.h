// The routing of OupmFunction: a request code finds its handler through a
// table, one row per routed code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/request_types.h"

namespace dezariz {

// Every row's handler takes the call's arguments as they arrive; the model is
// already reduced to its low 16 bits.
using RequestHandler = std::intptr_t (*)(ModelId model, std::intptr_t in, void* out);

struct Route {
  RequestCode code;
  RequestHandler handler;
};

// Built at compile time in request_routes.cpp from its table: the rows, and
// one byte per code up to the largest routed one, 0 for no handler, else the
// row's number plus one. Reached as data, so that finding a route costs no call.
extern const Route* const kRouteRows;
extern const std::uint8_t* const kRouteSlots;
extern const std::size_t kRouteSlotCount;

// The slot of the request's code in such an index.
constexpr std::uint8_t RouteSlotIn(const std::uint8_t* slots, std::size_t count, RequestCode request) {
  // A negative code turns into one far above the index.
  const auto code = static_cast<std::size_t>(static_cast<std::uint32_t>(request));
  return code < count ? slots[code] : 0;
}

// The handler routed for the code, null for a code without one: one bounds
// check and one load away whatever the code.
inline RequestHandler FindRoute(RequestCode request) {
  const std::uint8_t slot = RouteSlotIn(kRouteSlots, kRouteSlotCount, request);
  return slot != 0 ? kRouteRows[slot - 1].handler : nullptr;
}

}  // namespace dezariz
