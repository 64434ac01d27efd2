// Requests through the real module's export, each beside its floor in paired
// rounds (benchmarks/wine/timing.h): the simple requests and the dispatch
// beside an empty export of the same shape, request 1007 beside an SSE2 scan
// of the same settings to their double NUL.
#include <windows.h>

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "benchmarks/wine/timing.h"
#include "client/loaded_module.h"
#include "dezariz/oupm.h"
#include "resources/image_ids.h"

namespace {

OupmFunctionPtr Export(const wchar_t* file, const char* name) {
  // A bare file name is looked for beside this program; a path is taken as it is.
  const std::wstring path = std::wcschr(file, L'\\') != nullptr ? file : dezariz::client::BesideProgram(file);
  HMODULE module = LoadLibraryW(path.c_str());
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

struct Line {
  double fixed, perByte;
};

// The least-squares line through (size, ns) points.
template <std::size_t N>
Line FitLine(const std::size_t (&sizes)[N], const double (&ns)[N]) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const auto x = static_cast<double>(sizes[i]);
    sx += x;
    sy += ns[i];
    sxx += x * x;
    sxy += x * ns[i];
  }
  const double slope = (N * sxy - sx * sy) / (N * sxx - sx * sx);
  return {(sy - slope * sx) / N, slope};
}

struct Case {
  const char* name;
  std::int32_t request;
  std::intptr_t in;
};

}  // namespace

int main(int argc, char** argv) {
  // request_benchmark [ROUNDS [MODULE]]: MODULE is a Windows path, by default dezariz.dll beside this program.
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 301;
  const std::wstring module = argc > 2 ? std::wstring(argv[2], argv[2] + std::strlen(argv[2])) : L"dezariz.dll";
  const OupmFunctionPtr empty = Export(L"bare_call_module.dll", "EmptyCall");
  const OupmFunctionPtr oupm = Export(module.c_str(), OUPM_EXPORT_NAME);
  const std::uint32_t model = OUPM_MODEL_VELTRA_7720DN;
  alignas(16) static char out[3072];

  const std::uint32_t capacity = 64;
  struct Simple {
    Case request;
    double goal;  // at most this ratio to the empty export; 0: shown without one
  };
  const Simple simple[] = {
      {{"request 0 (is 1007 supported)", 0, 1007}, 1.8},
      {{"request 1 (model by name)", 1, reinterpret_cast<std::intptr_t>("Veltra 7720DN")}, 1.8},
      {{"request 102 (attribute word A)", 102, 0}, 1.8},
      {{"request 400 (feature text)", 400, 0}, 1.8},
      {{"request 1001 (feature mask)", 1001, 0}, 1.8},
      {{"request 108 (announced, no handler)", 108, 0}, 1.15},
      {{"request 1004 (rule table A)", 1004, 0}, 0},
      {{"request 1005 (rule table B, last row)", 1005, 0}, 0},
      {{"request 1006 (picture feature list)", 1006, reinterpret_cast<std::intptr_t>(&capacity)}, 0},
  };
  // About 300 microseconds a side and round: thousands of the clock's 100 ns
  // ticks, so that a tick or a cycle more moves no round's ratio visibly.
  const long calls = 200000;
  std::printf("%-46s %12s %12s  (floor: an empty export of the same shape, linked like the module)\n", "figure", "ns",
              "floor ns");
  // Round by round across all the figures, so that each figure's rounds span
  // the whole run: what the machine does meanwhile (a busy core beside this
  // one) then weighs on every figure alike, and on every run alike.
  bench::PairedRounds paired[std::size(simple)];
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < std::size(simple); ++i) {
      const Case c = simple[i].request;
      // By value: nothing the calls could change is read again from memory.
      paired[i].Round(
          calls, [=] { oupm(c.request, model, c.in, out); }, [=] { empty(c.request, model, c.in, out); });
    }
  }
  for (std::size_t i = 0; i < std::size(simple); ++i) {
    const Simple& s = simple[i];
    const bench::Spread spread = paired[i].Result();
    if (s.goal > 0)
      bench::Goal(s.request.name, "ns", 1e9, spread, "<=", s.goal);
    else
      std::printf("%-46s %9.2f ns %9.2f ns  ratio %5.2f [%5.2f .. %5.2f]\n", s.request.name, spread.figure * 1e9,
                  spread.floor * 1e9, spread.median, spread.min, spread.max);
  }

  // Request 1007 by the size of its settings, the deciding pair last, beside
  // the tightest scan of the same bytes; each side's growth as a straight
  // line through its medians (least squares): a fixed cost and one per byte.
  std::printf("\n(floor: an SSE2 scan of the same settings to their double NUL)\n");
  const std::size_t sizes[] = {31, 300, 1000, 2000, 3000, 3072};
  std::vector<std::vector<char>> settings;
  for (std::size_t size : sizes) {
    settings.push_back(SettingsOfSize(size));
    const std::intptr_t in = reinterpret_cast<std::intptr_t>(settings.back().data());
    if (oupm(1007, model, in, out) != IDB_PRINTER || DoubleNulScan(settings.back().data()) + 1 != size) {
      std::fprintf(stderr, "settings of %zu bytes: unexpected answer\n", size);
      return 1;
    }
  }
  bench::PairedRounds sized[std::size(sizes)];
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      const char* bytes = settings[i].data();
      const long n = 8000000 / static_cast<long>(sizes[i] + 200) + 1;  // about 300 microseconds a side and round
      sized[i].Round(
          n, [=] { oupm(1007, model, reinterpret_cast<std::intptr_t>(bytes), out); },
          [=] { sink = DoubleNulScan(bytes); });
    }
  }
  double request[std::size(sizes)], scan[std::size(sizes)];
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    const bench::Spread spread = sized[i].Result();
    char name[64];
    std::snprintf(name, sizeof name, "request 1007, %zu bytes of settings", sizes[i]);
    if (sizes[i] == 3000)
      bench::Goal(name, "ns", 1e9, spread, "<=", 2.5);
    else if (sizes[i] == 3072)
      bench::Goal(name, "ns", 1e9, spread, "<=", 2.0);
    else
      std::printf("%-46s %9.1f ns %9.1f ns  ratio %5.2f [%5.2f .. %5.2f]\n", name, spread.figure * 1e9,
                  spread.floor * 1e9, spread.median, spread.min, spread.max);
    request[i] = spread.figure * 1e9;
    scan[i] = spread.floor * 1e9;
  }
  const Line grows = FitLine(sizes, request), scans = FitLine(sizes, scan);
  std::printf(
      "request 1007 grows as %.1f ns + %.4f ns per byte; the scan as %.1f ns + %.4f ns per byte (%.2f times its "
      "slope)\n",
      grows.fixed, grows.perByte, scans.fixed, scans.perByte, grows.perByte / scans.perByte);
  // An absolute figure: the fixed cost in ns beside the scan's, its goal in ns.
  const bool met = grows.fixed <= 30;
  std::printf("%-46s %9.2f ns %9.2f ns  goal <= 30 ns: %s\n", "request 1007, fixed cost (ns)", grows.fixed, scans.fixed,
              met ? "met" : "NOT MET");
  std::printf("GOAL|request 1007, fixed cost (ns)|%.4f|%.4f|%.4f|<=|30.00|%.4g|%.4g|ns\n", grows.fixed, grows.fixed,
              grows.fixed, grows.fixed, scans.fixed);
  return 0;
}
