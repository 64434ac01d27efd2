// The requests the host decodes, as query's decoder table lists them: the
// session asks the same list and query's help is made from it, so a new
// request is one row there.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

struct KnownRequest {
  std::int32_t code;
  const char* what;
  const char* in;         // what --in carries, or "" when the request reads nothing
  const char* inMeaning;  // for the help, or ""
};

const std::vector<KnownRequest>& KnownRequests();

}  // namespace host
