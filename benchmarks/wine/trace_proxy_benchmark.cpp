// The tracing proxy's cost per call, beside a direct call into the module in
// the same run: the proxy loaded with tracing off (it forwards only), then
// loaded again with a trace file (one JSON line written per call).
// usage: trace_proxy_benchmark [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchmarks/wine/timing.h"
#include "client/loaded_module.h"
#include "dezariz/oupm.h"

namespace {

using bench::Seconds;

struct Case {
  const char* name;
  std::int32_t request;
  std::intptr_t in;
};

double BestNsPerCall(OupmFunctionPtr f, const Case& c, int rounds, long calls) {
  alignas(16) static char out[3072];
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    const double start = Seconds();
    for (long n = 0; n < calls; ++n) f(c.request, OUPM_MODEL_VELTRA_7720DN, c.in, out);
    best = std::min(best, (Seconds() - start) / static_cast<double>(calls) * 1e9);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  namespace client = dezariz::client;
  const std::wstring modulePath = client::BesideProgram(L"dezariz.dll");
  const std::wstring proxyPath = client::BesideProgram(L"trace\\dezariz.dll");
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring tracePath = std::wstring(temp) + L"dezariz-trace-benchmark.jsonl";

  client::LoadedModule direct, off, on;
  SetEnvironmentVariableW(L"DEZARIZ_TRACE_TARGET", modulePath.c_str());
  SetEnvironmentVariableW(L"DEZARIZ_TRACE_FILE", nullptr);
  if (!direct.Load(modulePath) || !off.Load(proxyPath)) {
    std::fprintf(stderr, "cannot load the module or the proxy (error %lu)\n", GetLastError());
    return 1;
  }
  const std::uint32_t capacity = 64;
  const Case cases[] = {
      {"102 (attribute word A)", 102, 0},
      {"1 (model by name)", 1, reinterpret_cast<std::intptr_t>("Veltra 7720DN")},
      {"1006 (picture feature list)", 1006, reinterpret_cast<std::intptr_t>(&capacity)},
  };
  std::printf("%-32s %10s %10s %7s %12s %7s\n", "request", "direct ns", "off ns", "ratio", "on ns", "ratio");
  double offNs[std::size(cases)], directNs[std::size(cases)];
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    directNs[i] = offNs[i] = 1e300;
    for (int r = 0; r < rounds; ++r) {  // alternating, so both see the machine in the same state
      directNs[i] = std::min(directNs[i], BestNsPerCall(direct.entry(), cases[i], 1, 200000));
      offNs[i] = std::min(offNs[i], BestNsPerCall(off.entry(), cases[i], 1, 200000));
    }
  }
  off.Free();
  // A second load with a trace file: the proxy reads its settings at attach.
  SetEnvironmentVariableW(L"DEZARIZ_TRACE_FILE", tracePath.c_str());
  if (!on.Load(proxyPath)) {
    std::fprintf(stderr, "cannot load the proxy with a trace file (error %lu)\n", GetLastError());
    return 1;
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const double onNs = BestNsPerCall(on.entry(), cases[i], std::max(1, rounds / 4), 5000);
    std::printf("%-32s %10.2f %10.2f %7.2f %12.1f %7.1f\n", cases[i].name, directNs[i], offNs[i],
                offNs[i] / directNs[i], onNs, onNs / directNs[i]);
  }
  on.Free();
  DeleteFileW(tracePath.c_str());
  std::printf("(off: the proxy forwarding only, target 1.5 x the direct call; on: one JSON line written per call)\n");
  return 0;
}
