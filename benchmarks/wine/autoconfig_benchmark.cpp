// Request 1003 through the stand-in option library, beside a bare loop of the
// same number of load / find export / call / free cycles: the ratio shows what
// the module adds to the loader's own cost.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "autoconfig/host_records.h"
#include "benchmarks/wine/timing.h"

namespace {

using OupmFunctionPtr = std::intptr_t (*)(std::int32_t, std::uint32_t, std::intptr_t, void*);
using QueryExport = std::int32_t (*)(void* context, const char* name, std::uint32_t index, void* destination);

std::string Beside(const char* file) {
  char self[MAX_PATH];
  std::string path(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
  return path.substr(0, path.find_last_of('\\') + 1) + file;
}

long Counter(const char* name) {
  char text[32] = "0";
  GetEnvironmentVariableA(name, text, sizeof text);
  return std::atol(text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: autoconfig_benchmark DESCRIPTION-FILE [ITERATIONS-PER-ROUND [ROUNDS]]\n");
    return 2;
  }
  const std::string description = argv[1];
  const int iterations = argc > 2 ? std::atoi(argv[2]) : 10;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 15;
  const std::string library = Beside("qdpscssx.dll");

  HMODULE module = LoadLibraryA(Beside("dezariz.dll").c_str());
  auto oupm = module ? reinterpret_cast<OupmFunctionPtr>(reinterpret_cast<void*>(GetProcAddress(module, "OupmFunction"))) : nullptr;
  if (oupm == nullptr) {
    std::fprintf(stderr, "cannot load dezariz.dll\n");
    return 1;
  }

  dezariz::OptionPair pairs[4];
  dezariz::AutoConfigRequest request = {};
  request.size = sizeof request;
  request.libraryPath = library.c_str();
  request.hostContext = const_cast<char*>(description.c_str());
  dezariz::AutoConfigResult result = {};
  result.pairs = pairs;
  auto autoconfigure = [&] { oupm(1003, 8742, reinterpret_cast<std::intptr_t>(&request), &result); };

  // How many library loads one request makes with this description.
  const long before = Counter("QDPSCSSX_STANDIN_LOADS");
  autoconfigure();
  const long cycles = Counter("QDPSCSSX_STANDIN_LOADS") - before;
  if (result.pairCount == 0 || cycles <= 0) {
    std::fprintf(stderr, "request 1003 found no options (%ld loads)\n", cycles);
    return 1;
  }

  // The bare loop asks the same kind of question the same number of times.
  auto bare = [&] {
    for (long i = 0; i < cycles; ++i) {
      HMODULE lib = LoadLibraryExA(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      auto query = reinterpret_cast<QueryExport>(reinterpret_cast<void*>(GetProcAddress(lib, "KTZADC_GetValueInteger")));
      std::int32_t value = 0;
      query(request.hostContext, "MemorySizeInMByte", 0, &value);
      FreeLibrary(lib);
    }
  };

  // Many short rounds, alternating, keeping the best of each: a slow phase of
  // the machine hits both alike, and the best round is the least disturbed.
  double loop = 1e300, module1003 = 1e300;
  for (int round = 0; round < rounds; ++round) {
    loop = std::min(loop, bench::MicrosecondsPerCall(1, iterations, bare));
    module1003 = std::min(module1003, bench::MicrosecondsPerCall(1, iterations, autoconfigure));
  }
  std::printf("library loads per request 1003: %ld, pairs: %d\n", cycles, result.pairCount);
  bench::Report("bare load/GetProcAddress/export/free cycles", loop, 0);
  bench::Report("request 1003 through the option library", module1003, loop);
  FreeLibrary(module);
  return 0;
}
