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

#include "dezariz/oupm.h"

namespace {

double Seconds() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency;
}

// Nanoseconds per call of each body, measured in alternating rounds of about
// a millisecond each and kept as the best round: on a shared machine the best
// round is the one that other work disturbed least, and alternating lets a
// slow phase hit a body and its floor alike.
template <typename... Bodies>
void NanosecondsPerCall(int rounds, double* results, Bodies... bodies) {
  auto time = [](auto& body, long iterations) {
    const double start = Seconds();
    for (long i = 0; i < iterations; ++i) body();
    return (Seconds() - start) / static_cast<double>(iterations) * 1e9;
  };
  long iterations[sizeof...(Bodies)];
  int index = 0;
  ((iterations[index] = std::max(1000L, static_cast<long>(1e6 / std::max(time(bodies, 1000), 0.1))), ++index), ...);
  for (index = 0; index < static_cast<int>(sizeof...(Bodies)); ++index) results[index] = 1e300;
  for (int round = 0; round < rounds; ++round) {
    index = 0;
    ((results[index] = std::min(results[index], time(bodies, iterations[index])), ++index), ...);
  }
}

std::wstring Beside(const wchar_t* file) {
  wchar_t self[MAX_PATH];
  std::wstring path(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
  return path.substr(0, path.find_last_of(L'\\') + 1) + file;
}

OupmFunctionPtr Export(const wchar_t* file, const char* name) {
  HMODULE module = LoadLibraryW(Beside(file).c_str());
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
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero)));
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

  std::printf("%-44s %9s %9s %7s\n", "request", "ns", "floor ns", "ratio");
  double worst = 0;
  for (const Case& c : simple) {
    double ns[2];
    NanosecondsPerCall(rounds, ns, [&] { oupm(c.request, model, c.in, out); }, [&] { bare(0, model, 0, out); });
    std::printf("%-44s %9.2f %9.2f %7.2f\n", c.name, ns[0], ns[1], ns[0] / ns[1]);
    if (c.request != 108 && c.request != 1005) worst = std::max(worst, ns[0] / ns[1]);
  }
  std::printf("(floor: a bare call into a DLL that writes one value)\n");
  std::printf("slowest of 0, 1, 102, 400, 1001, 1004, 1006: %.2f x the bare call (target 5)\n\n", worst);

  const std::size_t sizes[] = {31, 300, 1000, 2000, 3000};
  double request[std::size(sizes)], scan[std::size(sizes)];
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    const std::vector<char> settings = SettingsOfSize(sizes[i]);
    const std::intptr_t in = reinterpret_cast<std::intptr_t>(settings.data());
    if (oupm(1007, model, in, out) != 11002 || DoubleNulScan(settings.data()) + 1 != sizes[i]) {
      std::fprintf(stderr, "settings of %zu bytes: unexpected answer\n", sizes[i]);
      return 1;
    }
    double ns[2];
    NanosecondsPerCall(rounds, ns, [&] { oupm(1007, model, in, out); }, [&] { sink = DoubleNulScan(settings.data()); });
    request[i] = ns[0];
    scan[i] = ns[1];
    std::printf("1007 (picture), %4zu bytes of settings %14.1f %9.1f %7.2f\n", sizes[i], request[i], scan[i],
                request[i] / scan[i]);
  }
  std::printf("(floor: an SSE2 scan of the same settings to their double NUL)\n");
  const double small = (request[1] - request[0]) / static_cast<double>(sizes[1] - sizes[0]);
  const double large = (request[4] - request[1]) / static_cast<double>(sizes[4] - sizes[1]);
  std::printf("1007 on 3000 bytes: %.2f x the SSE2 scan (target 3)\n", request[4] / scan[4]);
  std::printf("1007 cost per byte: %.3f ns from 31 to 300 bytes, %.3f ns from 300 to 3000: %.2f x (target 1.3)\n",
              small, large, large / small);
  return 0;
}
