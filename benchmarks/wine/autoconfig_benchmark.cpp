// Request 1003 through the stand-in option library, beside a bare loop of the
// same number of load / find export / call / free cycles: the ratio shows what
// the module adds to the loader's own cost.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
    std::fprintf(stderr, "usage: autoconfig_benchmark DESCRIPTION-FILE [ROUNDS [MODULE]]\n");
    return 2;
  }
  const std::string description = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 31;
  // A Windows path; by default dezariz.dll beside this program.
  const std::wstring modulePath = argc > 3 ? std::wstring(argv[3], argv[3] + std::strlen(argv[3]))
                                           : dezariz::client::BesideProgram(L"" OUPM_MODULE_NAME);
  const std::string library = Beside("qdpscssx.dll");

  dezariz::client::LoadedModule module;
  if (!module.Load(modulePath)) {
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

  std::printf("library loads per request 1003: %ld, pairs: %d (floor: as many bare load/find/export/free cycles)\n",
              cycles, result.pairCount);
  const bench::Spread one = bench::PairedRatio(rounds, 1, autoconfigure, bare);
  std::printf("%-46s %9.1f us %9.1f us  ratio %5.2f [%5.2f .. %5.2f]\n", "request 1003, one thread", one.figure * 1e6,
              one.floor * 1e6, one.median, one.min, one.max);

  // Many threads at once, each with its own record: every round runs the
  // threads' requests and, as its floor, the same threads' bare cycles; the
  // figure is the throughput beside the floor's (the floor's time over the
  // requests'), so at least 0.9 is the goal.
  constexpr int kThreads = 16, kPerThread = 4;
  auto together = [&](auto body) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        ready.fetch_add(1);
        while (!go.load()) std::this_thread::yield();
        body();
      });
    while (ready.load() < kThreads) std::this_thread::yield();
    go.store(true);
    for (std::thread& t : threads) t.join();
  };
  auto requests = [&] {
    together([&] {
      OupmOptionPair own[OUPM_MAX_OPTION_PAIRS];
      OupmAutoConfigResult mine = {};
      mine.pairs = own;
      for (int n = 0; n < kPerThread; ++n)
        oupm(OUPM_REQ_AUTO_CONFIGURE, OUPM_MODEL_VELTRA_7720DN, reinterpret_cast<std::intptr_t>(&request), &mine);
    });
  };
  auto bareCycles = [&] {
    together([&] {
      for (int n = 0; n < kPerThread; ++n) bare();
    });
  };
  bench::Spread many = bench::PairedRatio(rounds, 1, bareCycles, requests);  // floor over figure: a throughput
  std::swap(many.figure, many.floor);
  bench::Goal("request 1003, 16 threads, throughput to the bare cycles'", "us", 1e6, many, ">=", 0.9);

  // A host that holds the library itself (or any two queries at once) keeps it
  // mapped: each load is then a reference count, and what the module adds to
  // a query is no longer hidden behind a real load.
  HMODULE held = LoadLibraryExA(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (held == nullptr) {
    std::fprintf(stderr, "cannot hold the option library\n");
    return 1;
  }
  const bench::Spread heldOne = bench::PairedRatio(rounds, 20, autoconfigure, bare);
  bench::Goal("request 1003, library held, to the bare cycles", "us", 1e6, heldOne, "<=", 1.05);

  // Threads that live on and keep asking, as a busy host's do: each round
  // wakes the same 16 threads for a batch of requests, then for as many bare
  // cycles; the figure is the throughput beside the cycles'.
  constexpr int kBatch = 16;
  std::atomic<int> phase{0}, done{0};  // phase: 0 idle, odd requests, even bare cycles; -1 stop
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&] {
      OupmOptionPair own[OUPM_MAX_OPTION_PAIRS];
      OupmAutoConfigResult mine = {};
      mine.pairs = own;
      for (int seen = 0;;) {
        int now;
        while ((now = phase.load()) == seen) std::this_thread::yield();
        if (now < 0) return;
        seen = now;
        for (int n = 0; n < kBatch; ++n)
          if (now % 2)
            oupm(OUPM_REQ_AUTO_CONFIGURE, OUPM_MODEL_VELTRA_7720DN, reinterpret_cast<std::intptr_t>(&request), &mine);
          else
            bare();
        done.fetch_add(1);
      }
    });
  int next = 0;
  auto wake = [&](bool asking) {
    next += (next % 2 == 0) == asking ? 1 : 2;  // odd for requests, even for bare cycles
    done.store(0);
    phase.store(next);
    while (done.load() < kThreads) std::this_thread::yield();
  };
  bench::Spread sustained = bench::PairedRatio(
      rounds, 1, [&] { wake(false); }, [&] { wake(true); });  // floor over figure
  std::swap(sustained.figure, sustained.floor);
  phase.store(-1);
  for (std::thread& t : workers) t.join();
  bench::Goal("request 1003, 16 lasting threads, library held, throughput", "us", 1e6, sustained, ">=", 0.9);
  FreeLibrary(held);
  return 0;
}
