// Loading and unloading the real module beside two floors linked and split
// like it: an empty DLL, and one that holds the module's resources and runs
// its attach and detach (two registry reads, a heap) and nothing else.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "benchmarks/wine/timing.h"

namespace {

std::wstring Beside(const wchar_t* file) {
  wchar_t self[MAX_PATH];
  std::wstring path(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
  return path.substr(0, path.find_last_of(L'\\') + 1) + file;
}

double LoadUnload(const std::wstring& path, int iterations) {
  return bench::MicrosecondsPerCall(1, iterations, [&] {
    HMODULE m = LoadLibraryW(path.c_str());
    if (m == nullptr) {
      std::fprintf(stderr, "cannot load %ls\n", path.c_str());
      ExitProcess(1);
    }
    FreeLibrary(m);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 400;
  const int iterations = argc > 2 ? std::atoi(argv[2]) : 1;
  // The host holds the system DLLs that the module imports before it loads
  // the module: their first load (about 21 ms for WINSPOOL.DRV under Wine)
  // belongs to none of the figures.
  for (const wchar_t* system : {L"advapi32.dll", L"user32.dll", L"winspool.drv"}) {
    if (LoadLibraryW(system) == nullptr) {
      std::fprintf(stderr, "cannot load %ls\n", system);
      return 1;
    }
  }
  // Many short rounds (one load each by default), alternating, keeping each
  // DLL's best: on a shared machine a load waits on the Wine server, and the
  // best round is the one that other work disturbed least.
  const std::wstring paths[] = {Beside(L"empty_module.dll"), Beside(L"attach_only_module.dll"), Beside(L"dezariz.dll")};
  double us[3] = {1e300, 1e300, 1e300};
  for (int round = 0; round < rounds; ++round)
    for (int i = 0; i < 3; ++i) us[i] = std::min(us[i], LoadUnload(paths[i], iterations));
  bench::Report("load + unload empty_module.dll (same link flags)", us[0], 0);
  bench::Report("load + unload attach_only_module.dll", us[1], us[0]);
  bench::Report("load + unload dezariz.dll", us[2], us[0]);
  std::printf("dezariz.dll beside attach_only_module.dll: ratio %.2f\n", us[2] / us[1]);
  return 0;
}
