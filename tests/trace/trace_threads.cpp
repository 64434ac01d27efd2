// Many threads of mixed requests at once, each asked of the module straight
// and through the tracing proxy: the answers must agree, call for call. The
// trace the proxy writes meanwhile is checked afterwards, line by line.
// usage: trace_threads PROXY MODULE THREADS ROUNDS
// Prints the number of calls made through the proxy.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "client/canary.h"
#include "dezariz/oupm.h"

namespace {

OupmFunctionPtr Load(const wchar_t* path) {
  HMODULE module = LoadLibraryW(path);
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load %ls: error %lu\n", path, GetLastError());
    std::exit(2);
  }
  OupmFunctionPtr f = OUPM_FUNCTION_FROM_PROC(GetProcAddress(module, OUPM_EXPORT_NAME));
  if (f == nullptr) {
    std::fprintf(stderr, "%ls has no " OUPM_EXPORT_NAME "\n", path);
    std::exit(2);
  }
  return f;
}

constexpr char kSettings[] =
    "KTPaperTrayConfiguration\0"
    "1TrayModule\0";
const char* const kPair[] = {"QDDuplexOption", "True"};
const std::uint32_t kCapacity = OUPM_MULTISZ_CAPACITY;
// A record of the wrong size, whose path the module never reads: nor may the proxy.
const OupmAutoConfigRequest kWrongSize = {.size = sizeof(OupmAutoConfigRequest) - 1,
                                          .notRead1 = 0,
                                          .libraryPath = reinterpret_cast<const char*>(std::uintptr_t{1}),
                                          .hostContext = nullptr,
                                          .notRead2 = 0};

struct Mixed {
  std::int32_t request;
  std::intptr_t in;
};

const Mixed kMix[] = {
    {OUPM_REQ_IS_SUPPORTED, OUPM_REQ_AUTO_CONFIGURE},
    {OUPM_REQ_MODEL_BY_NAME, reinterpret_cast<std::intptr_t>("Veltra 7720N")},
    {OUPM_REQ_KEYWORD_NUMBER, reinterpret_cast<std::intptr_t>("InstalledMemory")},
    {OUPM_REQ_KEYWORD_PAIR_NUMBER, reinterpret_cast<std::intptr_t>(kPair)},
    {OUPM_REQ_ATTRIBUTE_A, 0},
    {OUPM_REQ_FEATURE_TEXT, 0},
    {OUPM_REQ_OPTION_LIBRARY_INFO, 0},
    {OUPM_REQ_RULE_TABLE_B, 0},
    {OUPM_REQ_PICTURE_FEATURES, reinterpret_cast<std::intptr_t>(&kCapacity)},
    {OUPM_REQ_PICTURE_ID, reinterpret_cast<std::intptr_t>(kSettings)},
    {OUPM_REQ_AUTO_CONFIGURE, reinterpret_cast<std::intptr_t>(&kWrongSize)},
    {108, 0},
};

// The call, with out canary-filled (and sized where a record needs it);
// the 1006 answer's address is taken relative to out.
std::intptr_t Ask(OupmFunctionPtr f, const Mixed& m, std::uint32_t model, std::uint8_t* out, std::size_t size) {
  dezariz::client::FillWithCanary(out, size);
  if (m.request == OUPM_REQ_AUTO_CONFIGURE) {  // the host's room for the pairs, no printer
    static thread_local OupmOptionPair room[OUPM_MAX_OPTION_PAIRS];
    OupmOptionPair* pairs = room;
    void* printer = nullptr;
    std::memcpy(out + offsetof(OupmAutoConfigResult, pairs), &pairs, sizeof pairs);
    std::memcpy(out + offsetof(OupmAutoConfigResult, printerHandle), &printer, sizeof printer);
  }
  if (m.request == OUPM_REQ_OPTION_LIBRARY_INFO) {
    const std::uint32_t recordSize = sizeof(OupmOptionLibraryInfo);
    std::memcpy(out, &recordSize, sizeof recordSize);
  }
  const std::intptr_t r = f(m.request, model, m.in, out);
  return m.request == OUPM_REQ_PICTURE_FEATURES && r != 0 ? r - reinterpret_cast<std::intptr_t>(out) : r;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: trace_threads PROXY MODULE THREADS ROUNDS\n");
    return 2;
  }
  const OupmFunctionPtr proxy = Load(argv[1]);
  const OupmFunctionPtr straight = Load(argv[2]);
  const int threads = _wtoi(argv[3]), rounds = _wtoi(argv[4]);
  std::atomic<long> calls{0}, mismatches{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      alignas(16) std::uint8_t viaProxy[512], direct[512];
      for (int r = 0; r < rounds; ++r) {
        const Mixed& m = kMix[(t + r) % std::size(kMix)];
        const std::uint32_t model = (t + r) % 3 == 0 ? OUPM_MODEL_VELTRA_7720N : OUPM_MODEL_VELTRA_7720DN;
        const std::intptr_t a = Ask(proxy, m, model, viaProxy, sizeof viaProxy);
        const std::intptr_t b = Ask(straight, m, model, direct, sizeof direct);
        ++calls;
        if (a != b || std::memcmp(viaProxy, direct, sizeof direct) != 0) {
          ++mismatches;
          std::fprintf(stderr, "thread %d: request %d answered differently through the proxy\n", t, m.request);
        }
      }
    });
  for (std::thread& w : workers) w.join();
  std::printf("%ld\n", calls.load());
  return mismatches.load() == 0 ? 0 : 1;
}
