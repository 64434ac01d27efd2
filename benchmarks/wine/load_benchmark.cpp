// Loading and unloading the real module (its attach creates a heap, reads the
// registry and the module path) beside an empty DLL.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchmarks/wine/timing.h"

namespace {

std::wstring Beside(const wchar_t* file) {
  wchar_t self[MAX_PATH];
  std::wstring path(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
  return path.substr(0, path.find_last_of(L'\\') + 1) + file;
}

double LoadUnload(const std::wstring& path, int iterations) {
  return bench::MicrosecondsPerCall(5, iterations, [&] {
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
  const int iterations = argc > 1 ? std::atoi(argv[1]) : 300;
  const double empty = LoadUnload(Beside(L"empty_module.dll"), iterations);
  const double module = LoadUnload(Beside(L"dezariz.dll"), iterations);
  bench::Report("load + unload empty_module.dll", empty, 0);
  bench::Report("load + unload dezariz.dll", module, empty);
  return 0;
}
