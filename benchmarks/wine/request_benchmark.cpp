// Requests through the real module's export, each beside its floor in the same
// run: the simple requests beside a bare call into a DLL that writes one value,
// request 1007 beside an SSE2 scan of the same settings to their double NUL.
#include <windows.h>

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "benchmarks/wine/timing.h"
#include "client/loaded_module.h"
#include "dezariz/oupm.h"
#include "resources/image_ids.h"

namespace {

using bench::Seconds;

OupmFunctionPtr Export(const wchar_t* file, const char* name) {
  HMODULE module = LoadLibraryW(dezariz::client::BesideProgram(file).c_str());
  FARPROC proc = module != nullptr ? GetProcAddress(module, name) : nullptr;
  if (proc == nullptr) {
    std::fprintf(stderr, "cannot load %ls!%s\n", file, name);
    ExitProcess(1);
  }
  return reinterpret_cast<OupmFunctionPtr>(reinterpret_cast<void*>(proc));
}

// The floor of request 1007: the length of a MultiSz up to its double NUL,
// with the aligned loads a page-safe scan needs.
__attribute__((noinline, no_sanitize_address)) std::size_t DoubleNulScan(const char* multiSz) {
  const auto start = reinterpret_cast<std::uintptr_t>(multiSz);
  std::uintptr_t block = start & ~std::uintptr_t{15};
  const __m128i zero = _mm_setzero_si128();
  auto nuls = [&] {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero)));
  };
  unsigned bits = nuls() & (0xFFFFu << (start - block));
  unsigned carry = 0;
  for (;;) {
    const unsigned pairs = bits & ((bits << 1) | carry);
    if (pairs != 0) return block + static_cast<unsigned>(__builtin_ctz(pairs)) - start;
    carry = bits >> 15;
    block += 16;
    bits = nuls();
  }
}

// Settings of exactly `bytes` bytes, closing NUL included, with the deciding
// pair last so that every byte is looked at.
std::vector<char> SettingsOfSize(std::size_t bytes) {
  const std::string deciding = std::string("KTPaperTrayConfiguration") + '\0' + "None" + '\0';
  std::string text;
  for (int i = 0; text.size() + deciding.size() + 1 + 32 <= bytes; ++i)
    text += "Option" + std::to_string(i) + '\0' + "Value" + '\0';
  if (text.size() + deciding.size() + 1 < bytes) {  // one more pair takes up the rest
    const std::size_t rest = bytes - (text.size() + deciding.size() + 1);
    text += std::string("Pad") + '\0' + std::string(rest > 5 ? rest - 5 : 1, 'v') + '\0';
  }
  text += deciding;
  std::vector<char> out(text.begin(), text.end());
  out.push_back('\0');
  return out;
}

volatile std::size_t sink;  // keeps the scan's result, so that the scan is not left out

struct Case {
  const char* name;
  std::int32_t request;
  std::intptr_t in;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
  const OupmFunctionPtr bare = Export(L"bare_call_module.dll", "BareCall");
  const OupmFunctionPtr oupm = Export(L"dezariz.dll", OUPM_EXPORT_NAME);
  const std::uint32_t model = OUPM_MODEL_VELTRA_7720DN;
  alignas(16) static char out[3072];

  const std::uint32_t capacity = 64;
  const Case simple[] = {
      {"0 (is 1007 supported)", 0, 1007},
      {"1 (model by name)", 1, reinterpret_cast<std::intptr_t>("Veltra 7720DN")},
      {"102 (attribute word A)", 102, 0},
      {"400 (feature text)", 400, 0},
      {"1001 (feature mask)", 1001, 0},
      {"1004 (rule table A)", 1004, 0},
      {"1006 (picture feature list)", 1006, reinterpret_cast<std::intptr_t>(&capacity)},
      {"108 (no handler)", 108, 0},
      {"1005 (rule table B, last row)", 1005, 0},
  };

  // One alternating series over every request and the bare call.
  constexpr std::size_t kCases = std::size(simple);
  const long calls = 500000;  // about a millisecond a round
  double simpleNs[kCases], bareNs = 1e300;
  for (double& ns : simpleNs) ns = 1e300;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < kCases; ++i) {
      const Case& c = simple[i];
      double start = Seconds();
      for (long n = 0; n < calls; ++n) oupm(c.request, model, c.in, out);
      simpleNs[i] = std::min(simpleNs[i], (Seconds() - start) / calls * 1e9);
      start = Seconds();
      for (long n = 0; n < calls; ++n) bare(0, model, 0, out);
      bareNs = std::min(bareNs, (Seconds() - start) / calls * 1e9);
    }
  }
  std::printf("%-44s %9s %9s %7s\n", "request", "ns", "floor ns", "ratio");
  double worst = 0;
  for (std::size_t i = 0; i < kCases; ++i) {
    std::printf("%-44s %9.2f %9.2f %7.2f\n", simple[i].name, simpleNs[i], bareNs, simpleNs[i] / bareNs);
    if (simple[i].request != 108 && simple[i].request != 1005) worst = std::max(worst, simpleNs[i] / bareNs);
  }
  std::printf("(floor: a bare call into a DLL that writes one value)\n");
  std::printf("slowest of 0, 1, 102, 400, 1001, 1004, 1006: %.2f x the bare call (target 5)\n\n", worst);

  // All sizes in one alternating series, so that the differences between
  // sizes (the cost per byte) see the machine in the same state. Each figure
  // is its best round: on a shared machine, the one least disturbed.
  const std::size_t sizes[] = {31, 300, 1000, 2000, 3000};
  constexpr std::size_t kSizes = std::size(sizes);
  std::vector<char> settings[kSizes];
  long iterations[kSizes];
  double request[kSizes], scan[kSizes];
  for (std::size_t i = 0; i < kSizes; ++i) {
    settings[i] = SettingsOfSize(sizes[i]);
    const std::intptr_t in = reinterpret_cast<std::intptr_t>(settings[i].data());
    if (oupm(1007, model, in, out) != IDB_PRINTER || DoubleNulScan(settings[i].data()) + 1 != sizes[i]) {
      std::fprintf(stderr, "settings of %zu bytes: unexpected answer\n", sizes[i]);
      return 1;
    }
    iterations[i] = 4000000 / static_cast<long>(sizes[i] + 200);  // about a millisecond a round
    request[i] = scan[i] = 1e300;
  }
  for (int round = 0; round < 2 * rounds; ++round) {
    for (std::size_t i = 0; i < kSizes; ++i) {
      const std::intptr_t in = reinterpret_cast<std::intptr_t>(settings[i].data());
      double start = Seconds();
      for (long n = 0; n < iterations[i]; ++n) oupm(1007, model, in, out);
      request[i] = std::min(request[i], (Seconds() - start) / static_cast<double>(iterations[i]) * 1e9);
      start = Seconds();
      for (long n = 0; n < iterations[i]; ++n) sink = DoubleNulScan(settings[i].data());
      scan[i] = std::min(scan[i], (Seconds() - start) / static_cast<double>(iterations[i]) * 1e9);
    }
  }
  for (std::size_t i = 0; i < kSizes; ++i)
    std::printf("1007 (picture), %4zu bytes of settings %14.1f %9.1f %7.2f\n", sizes[i], request[i], scan[i],
                request[i] / scan[i]);
  std::printf("(floor: an SSE2 scan of the same settings to their double NUL)\n");
  const double small = (request[1] - request[0]) / static_cast<double>(sizes[1] - sizes[0]);
  const double large = (request[4] - request[1]) / static_cast<double>(sizes[4] - sizes[1]);
  std::printf("1007 on 3000 bytes: %.2f x the SSE2 scan (target 3)\n", request[4] / scan[4]);
  std::printf("1007 cost per byte: %.3f ns from 31 to 300 bytes, %.3f ns from 300 to 3000: %.2f x (target 1.3)\n",
              small, large, large / small);
  return 0;
}
