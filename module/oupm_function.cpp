// The export: route a request code to its handler and return its answer.
#include "dezariz/oupm.h"
#include "module/request_routes.h"

using namespace dezariz;

extern "C" std::intptr_t OupmFunction(std::int32_t request, std::uint32_t modelId, std::intptr_t in, void* out) {
  const RequestHandler handler = FindRoute(request);
  // Laid out so that a code without a handler falls straight through to its
  // answer (nothing, out left alone): that path is the dispatch alone.
  if (__builtin_expect(handler != nullptr, 0)) return handler(request, modelId, in, out);
  return 0;
}
