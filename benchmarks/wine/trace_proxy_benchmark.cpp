// The tracing proxy's cost per call beside a direct call into the module, in
// paired rounds: the proxy loaded with tracing off (it forwards only; goal:
// at most 1.5 times the direct call), then loaded again with a trace file
// (a begin and an end line written per call; shown, no goal).
// usage: trace_proxy_benchmark [ROUNDS] [MODULE]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "benchmarks/wine/timing.h"
#include "client/loaded_module.h"
#include "dezariz/oupm.h"

namespace {

struct Case {
  const char* name;
  std::int32_t request;
  std::intptr_t in;
};

std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

}  // namespace

int main(int argc, char** argv) {
  namespace client = dezariz::client;
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 101;
  const std::wstring modulePath = argc > 2 ? Wide(argv[2]) : client::BesideProgram(L"dezariz.dll");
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
      {"proxy, tracing off: 102 (attribute word A)", 102, 0},
      {"proxy, tracing off: 1 (model by name)", 1, reinterpret_cast<std::intptr_t>("Veltra 7720DN")},
      {"proxy, tracing off: 1006 (picture feature list)", 1006, reinterpret_cast<std::intptr_t>(&capacity)},
  };
  alignas(16) static char out[3072];
  const OupmFunctionPtr viaProxy = off.entry(), straight = direct.entry();
  for (const Case& c : cases) {
    const bench::Spread s = bench::PairedRatio(
        rounds, 20000, [&] { viaProxy(c.request, OUPM_MODEL_VELTRA_7720DN, c.in, out); },
        [&] { straight(c.request, OUPM_MODEL_VELTRA_7720DN, c.in, out); });
    bench::Goal(c.name, "ns", 1e9, s, "<=", 1.5);
  }
  off.Free();
  // A second load with a trace file: the proxy reads its settings at attach.
  SetEnvironmentVariableW(L"DEZARIZ_TRACE_FILE", tracePath.c_str());
  if (!on.Load(proxyPath)) {
    std::fprintf(stderr, "cannot load the proxy with a trace file (error %lu)\n", GetLastError());
    return 1;
  }
  const OupmFunctionPtr tracing = on.entry();
  for (const Case& c : cases) {
    const bench::Spread s = bench::PairedRatio(
        rounds / 10 + 1, 500, [&] { tracing(c.request, OUPM_MODEL_VELTRA_7720DN, c.in, out); },
        [&] { straight(c.request, OUPM_MODEL_VELTRA_7720DN, c.in, out); });
    std::printf("%-46s %9.1f ns %9.2f ns  ratio %7.1f (tracing on: two lines written per call)\n",
                std::string(c.name).replace(7, 11, "tracing on").c_str(), s.figure * 1e9, s.floor * 1e9, s.median);
  }
  on.Free();
  DeleteFileW(tracePath.c_str());
  return 0;
}
