// The export: route a request code to its handler and return its answer.
#include "module/oupm_function.h"

#include "module/request_routes.h"

using namespace dezariz;

extern "C" std::intptr_t OupmFunction(std::int32_t request, std::uint32_t modelId,
                                      std::intptr_t in, void* out) {
  for (const PictureRoute& route : kPictureRoutes)
    if (route.code == request) return route.handler(in, out);

  const auto model = static_cast<ModelId>(modelId & 0xFFFF);
  for (const ModelRoute& route : kModelRoutes)
    if (route.code == request) return route.handler(model, in, out);

  return 0;  // a code without a handler leaves out alone
}
