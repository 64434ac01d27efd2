// A small timing harness for the Wine benchmarks: runs a body many times and
// prints the mean, the best of several rounds and a ratio to a baseline.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace bench {

inline double Seconds() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency;
}

// Best of `rounds` rounds of `iterations` calls, in microseconds per call.
template <typename Body>
double MicrosecondsPerCall(int rounds, int iterations, Body body) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    const double start = Seconds();
    for (int i = 0; i < iterations; ++i) body();
    best = std::min(best, (Seconds() - start) / iterations * 1e6);
  }
  return best;
}

inline void Report(const char* name, double us, double baselineUs) {
  std::printf("%-52s %10.2f us/call", name, us);
  if (baselineUs > 0) std::printf("   ratio %.2f", us / baselineUs);
  std::printf("\n");
}

}  // namespace bench
