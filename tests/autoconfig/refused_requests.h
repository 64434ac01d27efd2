// The requests 1003 that are refused before the option library is asked: for
// their size, their model or their path. One table for every suite that checks
// that such a request writes the pair count alone and latches nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/module_under_test.h"

namespace dezariz::test {

struct RefusedRequest {
  const char* name;
  std::uint32_t model;
  std::uint32_t size;
  bool nullPath;
  std::size_t pathLength;  // in characters, "C:\" included

  // The request's path: null, or one of pathLength characters.
  const char* Path(std::string& storage) const {
    if (nullPath) return nullptr;
    storage = "C:\\" + std::string(pathLength - 3, 'q');
    return storage.c_str();
  }
};

inline constexpr RefusedRequest kRefusedRequests[] = {
    {"size 31", k7720DN, 31, false, 20},
    {"size 33", k7720N, 33, false, 20},
    {"size 0", k7720DN, 0, false, 20},
    {"unknown model", 1234, 32, false, 20},
    {"model 0", 0, 32, false, 20},
    {"null path", k7720DN, 32, true, 0},
    {"260 characters", k7720DN, 32, false, 260},
    {"300 characters", k7720N, 32, false, 300},
};

}  // namespace dezariz::test
