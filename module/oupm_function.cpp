// The export: route a request code to its handler and return its answer.
#include "dezariz/oupm.h"
#include "module/request_routes.h"

using namespace dezariz;

extern "C" std::intptr_t OupmFunction(std::int32_t request, std::uint32_t modelId, std::intptr_t in, void* out) {
  const RequestHandler handler = FindRoute(request);
  if (handler == nullptr) return 0;  // a code without a handler leaves out alone
  return handler(request, modelId, in, out);
}
