// Marks the time spent inside a stand-in, so that a test counting what the
// module itself does (heap calls, say) can leave out the stand-ins' own work.
#pragma once

namespace dezariz::platform::hosted {

inline thread_local int standInDepth = 0;

class StandInScope {
 public:
  StandInScope() { ++standInDepth; }
  ~StandInScope() { --standInDepth; }
  StandInScope(const StandInScope&) = delete;
  StandInScope& operator=(const StandInScope&) = delete;
};

inline bool InsideStandIn() { return standInDepth > 0; }

}  // namespace dezariz::platform::hosted
