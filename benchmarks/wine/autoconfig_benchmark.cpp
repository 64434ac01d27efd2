// Request 1003 through the stand-in option library, beside a bare loop of the
// same number of load / find export / call / free cycles: the ratio shows what
// the module adds to the loader's own cost.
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

  dezariz::client::LoadedModule module;
  if (!module.Load(dezariz::client::BesideProgram(L"" OUPM_MODULE_NAME))) {
    std::fprintf(stderr, "cannot load dezariz.dll: %s\n", dezariz::client::SystemMessage(module.error()).c_str());
    return 1;
  }
  const OupmFunctionPtr oupm = module.entry();

  OupmOptionPair pairs[OUPM_MAX_OPTION_PAIRS];
  OupmAutoConfigRequest request = {};
  request.size = sizeof request;
  request.libraryPath = library.c_str();
  request.hostContext = const_cast<char*>(description.c_str());
  OupmAutoConfigResult result = {};
  result.pairs = pairs;
  auto autoconfigure = [&] {
    oupm(OUPM_REQ_AUTO_CONFIGURE, OUPM_MODEL_VELTRA_7720DN, reinterpret_cast<std::intptr_t>(&request), &result);
  };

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
      auto query =
          reinterpret_cast<QueryExport>(reinterpret_cast<void*>(GetProcAddress(lib, "KTZADC_GetValueInteger")));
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
  return 0;
}
