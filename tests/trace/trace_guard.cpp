// Host memory that ends where a no-access page begins, and pointers nobody may
// read: every call here returns normally from the module straight, so it must
// through the tracing proxy too, with the same answer and the same bytes.
// usage: trace_guard PROXY MODULE              the page-end cases; prints the calls made
//        trace_guard PROXY MODULE crash        three calls, then one the module faults in (exit 3)
//        trace_guard PROXY MODULE loads N      N loads and frees of the proxy, five calls each
//        trace_guard PROXY MODULE hold MS      one call, then the proxy stays loaded MS milliseconds
//        trace_guard PROXY MODULE paths LIBRARY DESCRIPTION
//                                              1003 with the library's path (latched), in other
//                                              letter case, 300 characters long, and again
//        trace_guard PROXY MODULE reloads LIBRARY DESCRIPTION
//                                              two loads of PROXY, 1003 with the path and in
//                                              lower case, the other way round in the second
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "client/canary.h"
#include "dezariz/oupm.h"

namespace {

struct Loaded {
  HMODULE module;
  OupmFunctionPtr call;
};

Loaded Load(const wchar_t* path) {
  HMODULE module = LoadLibraryW(path);
  OupmFunctionPtr f = module != nullptr ? OUPM_FUNCTION_FROM_PROC(GetProcAddress(module, OUPM_EXPORT_NAME)) : nullptr;
  if (f == nullptr) {
    std::fprintf(stderr, "cannot load %ls or find its export: error %lu\n", path, GetLastError());
    std::exit(2);
  }
  return {module, f};
}

// One page the host may use, and right after it one nobody may read.
struct Guarded {
  std::uint8_t* page;
  std::uint8_t* end;  // the first byte of the no-access page
  std::size_t pageSize;
};

Guarded MakeGuarded() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  auto* at = static_cast<std::uint8_t*>(
      VirtualAlloc(nullptr, 2 * system.dwPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  DWORD old = 0;
  if (at == nullptr || !VirtualProtect(at + system.dwPageSize, system.dwPageSize, PAGE_NOACCESS, &old)) std::exit(2);
  return {at, at + system.dwPageSize, system.dwPageSize};
}

// Where a case's objects go: the tail of the guarded page, or its start.
struct Placed {
  std::intptr_t in = 0;
  void* out = nullptr;
};

struct Case {
  std::string name;
  std::int32_t request;
  std::uint32_t model;
  Placed (*place)(const Guarded& g, std::size_t n);
  std::size_t n;
};

// A 1-byte out for a text answer, at the page end.
Placed OneByteOut(const Guarded& g, std::size_t) { return {0, g.end - 1}; }

// 1002's record of n bytes at the page end, its size field saying n.
Placed LibraryInfoOfSize(const Guarded& g, std::size_t n) {
  const auto size = static_cast<std::uint32_t>(n);
  std::memcpy(g.end - n, &size, sizeof size);
  return {0, g.end - n};
}

// The result record 1003 fills, at the page start, with room for its pairs.
void* ResultRecord(const Guarded& g) {
  OupmAutoConfigResult result = {};
  result.pairs = reinterpret_cast<OupmOptionPair*>(g.page + 512);
  std::memcpy(g.page, &result, sizeof result);
  return g.page;
}

// 1003's request record of n bytes at the page end: the right size with a
// null path when the path field fits, else its own size.
Placed RequestOfSize(const Guarded& g, std::size_t n) {
  const std::uint32_t size = n >= offsetof(OupmAutoConfigRequest, hostContext)
                                 ? static_cast<std::uint32_t>(sizeof(OupmAutoConfigRequest))
                                 : static_cast<std::uint32_t>(n);
  std::memset(g.end - n, 0, n);
  std::memcpy(g.end - n, &size, sizeof size);
  return {reinterpret_cast<std::intptr_t>(g.end - n), ResultRecord(g)};
}

Placed RequestWithPath(const Guarded& g, const char* path) {
  OupmAutoConfigRequest request = {};
  request.size = sizeof request;
  request.libraryPath = path;
  std::memcpy(g.page + 256, &request, sizeof request);
  return {reinterpret_cast<std::intptr_t>(g.page + 256), ResultRecord(g)};
}

Placed PathAtOne(const Guarded& g, std::size_t) {
  return RequestWithPath(g, reinterpret_cast<const char*>(std::uintptr_t{1}));
}
Placed PathInKernelHalf(const Guarded& g, std::size_t) {
  return RequestWithPath(g, reinterpret_cast<const char*>(std::uintptr_t{0xFFFF800000001000}));
}
Placed PathOnNoAccessPage(const Guarded& g, std::size_t) {
  return RequestWithPath(g, reinterpret_cast<const char*>(g.end));
}
// n characters and no terminator before the no-access page.
Placed PathUnterminated(const Guarded& g, std::size_t n) {
  std::memset(g.end - n, 'a', n);
  return RequestWithPath(g, reinterpret_cast<const char*>(g.end - n));
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // The empty text: request 2 for every model, 400 for a model without the feature.
  for (const std::uint32_t model : {8741u, 8742u, 1u})
    cases.push_back({"1-byte out", OUPM_REQ_PAIR1_TEXT, model, OneByteOut, 1});
  cases.push_back({"1-byte out", OUPM_REQ_FEATURE_TEXT, 1, OneByteOut, 1});
  for (std::size_t n = 4; n < sizeof(OupmOptionLibraryInfo); ++n)
    for (const std::uint32_t model : {8741u, 8742u})
      cases.push_back({"1002 record of " + std::to_string(n) + " bytes", OUPM_REQ_OPTION_LIBRARY_INFO, model,
                       LibraryInfoOfSize, n});
  for (std::size_t n = 4; n < sizeof(OupmAutoConfigRequest); ++n)
    cases.push_back(
        {"1003 record of " + std::to_string(n) + " bytes", OUPM_REQ_AUTO_CONFIGURE, 8742, RequestOfSize, n});
  cases.push_back({"1003 path at 0x1", OUPM_REQ_AUTO_CONFIGURE, 8742, PathAtOne, 0});
  cases.push_back({"1003 path in the kernel's half", OUPM_REQ_AUTO_CONFIGURE, 8742, PathInKernelHalf, 0});
  cases.push_back({"1003 path on a no-access page", OUPM_REQ_AUTO_CONFIGURE, 8742, PathOnNoAccessPage, 0});
  for (std::size_t n = 1; n <= 300; ++n)
    cases.push_back({"1003 path of " + std::to_string(n) + " characters, unterminated", OUPM_REQ_AUTO_CONFIGURE, 8742,
                     PathUnterminated, n});
  return cases;
}

struct Seen {
  std::intptr_t returned;
  std::vector<std::uint8_t> page;
};

Seen Run(OupmFunctionPtr f, const Guarded& g, const Case& c) {
  dezariz::client::FillWithCanary(g.page, g.pageSize);
  const Placed p = c.place(g, c.n);
  const std::intptr_t returned = f(c.request, c.model, p.in, p.out);
  return {returned, std::vector<std::uint8_t>(g.page, g.end)};
}

int PageEnds(OupmFunctionPtr proxy, OupmFunctionPtr module) {
  const Guarded g = MakeGuarded();
  int faults = 0, calls = 0;
  for (const Case& c : Cases()) {
    const Seen straight = Run(module, g, c);
    const Seen traced = Run(proxy, g, c);
    ++calls;
    if (straight.returned != traced.returned || straight.page != traced.page) {
      std::fprintf(stderr, "%s (request %d, model %u): the proxy's answer differs\n", c.name.c_str(), c.request,
                   c.model);
      ++faults;
    }
  }
  std::printf("%d\n", calls);
  return faults == 0 ? 0 : 1;
}

LONG WINAPI ExitOnFault(EXCEPTION_POINTERS* e) {
  if (e->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
  std::fflush(stdout);
  ExitProcess(3);
}

int Crash(OupmFunctionPtr proxy) {
  std::uint32_t answer = 0;
  for (const std::int32_t code : {OUPM_REQ_MODEL_BY_NAME, OUPM_REQ_FEATURE_MASK, OUPM_REQ_AUTO_CONFIGURE})
    proxy(OUPM_REQ_IS_SUPPORTED, 8742, code, &answer);
  AddVectoredExceptionHandler(1, ExitOnFault);
  std::uint16_t model = 0;
  // A product name at 0x1: the module reads it, and faults.
  proxy(OUPM_REQ_MODEL_BY_NAME, 0, 1, &model);
  return 0;
}

int Loads(const wchar_t* path, int loads) {
  int calls = 0;
  for (int i = 0; i < loads; ++i) {
    const Loaded proxy = Load(path);
    for (const std::int32_t code : {0, 1, 2, 1002, 1007}) {
      std::uint32_t answer = 0;
      proxy.call(OUPM_REQ_IS_SUPPORTED, 8742, code, &answer);
      ++calls;
    }
    FreeLibrary(proxy.module);
  }
  std::printf("%d\n", calls);
  return 0;
}

std::string Ansi(const wchar_t* text) {
  char out[1024];
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return n > 0 ? std::string(out) : std::string();
}

// Request 1003 for model 8742 with `path` and `context`; its pair count.
int AutoConfigure(OupmFunctionPtr call, const std::string& path, const std::string& context) {
  OupmOptionPair room[OUPM_MAX_OPTION_PAIRS] = {};
  OupmAutoConfigResult result = {};
  result.pairs = room;
  const OupmAutoConfigRequest request = {.size = sizeof request,
                                         .notRead1 = 0,
                                         .libraryPath = path.c_str(),
                                         .hostContext = const_cast<char*>(context.c_str()),
                                         .notRead2 = 0};
  call(OUPM_REQ_AUTO_CONFIGURE, 8742, reinterpret_cast<std::intptr_t>(&request), &result);
  return result.pairCount;
}

int Paths(OupmFunctionPtr proxy, const wchar_t* library, const wchar_t* description) {
  const std::string path = Ansi(library), context = Ansi(description);
  std::string upper = path;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  const std::string tooLong(300, 'a');
  int calls = 0;
  const std::string* const inOrder[] = {&path, &upper, &tooLong, &path};
  for (const std::string* p : inOrder) {
    AutoConfigure(proxy, *p, context);
    ++calls;
  }
  std::printf("%d\n", calls);
  return 0;
}

// Two loads of PATH, each asking 1003 with the library's path and then with it
// in lower case: each load latches the first path it accepts afresh. Prints
// each call's pair count.
int Reloads(const wchar_t* modulePath, const wchar_t* library, const wchar_t* description) {
  const std::string path = Ansi(library), context = Ansi(description);
  std::string lower = path;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const std::string* const both[] = {&path, &lower};
  for (int load = 0; load < 2; ++load) {
    const Loaded module = Load(modulePath);
    for (const std::string* p : {both[load], both[1 - load]}) {
      std::printf("%d ", AutoConfigure(module.call, *p, context));
    }
    FreeLibrary(module.module);
  }
  std::printf("\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: trace_guard PROXY MODULE [crash | loads N | hold MS | paths|reloads LIBRARY DESCRIPTION]\n");
    return 2;
  }
  const std::wstring mode = argc > 3 ? argv[3] : L"";
  if (mode == L"loads" && argc > 4) return Loads(argv[1], std::wcstol(argv[4], nullptr, 10));
  if (mode == L"reloads" && argc > 5) return Reloads(argv[1], argv[4], argv[5]);
  const Loaded proxy = Load(argv[1]);
  if (mode == L"crash") return Crash(proxy.call);
  if (mode == L"paths" && argc > 5) return Paths(proxy.call, argv[4], argv[5]);
  if (mode == L"hold" && argc > 4) {
    std::uint32_t answer = 0;
    proxy.call(OUPM_REQ_IS_SUPPORTED, 8742, 0, &answer);
    std::printf("1\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::wcstol(argv[4], nullptr, 10)));
    return 0;
  }
  if (!mode.empty()) return 2;
  return PageEnds(proxy.call, Load(argv[2]).call);
}
