// A hostile variant of the stand-in option library, for the tests only: the
// same file name and exports, but its answers are the ones a careless or broken
// library might give, spelled out by the caller. Built as
// bin/option-library-hostile/qdpscssx.dll.
//
// The host context value is the description itself (a NUL-terminated 8-bit
// text, not a file path), one "Name = directive ..." line per value name:
//   text N C        N characters C, then the terminator
//   literal WORDS   the rest of the line, then the terminator
//   value V         V in the export's own width (2 bytes for booleans, 4 for integers)
//   bytes N B       N bytes of value B, no terminator
//   result R        return R (default 0); the writes happen all the same
//   fill N B        N bytes of value B through the runtime's memset, which
//                   writes a large block's tail first
//   fault           writes to an address nobody may touch (an access violation)
//   raise CODE      raises the software exception CODE
//   sleep MS        sleeps, counted as inside the library (see HostileOverlap)
//   hold            waits, counted as inside, until the event named
//                   "dezariz-hostile-release" is set (at most 60 s)
//   yield           switches to the fiber whose address (hex) the process
//                   environment variable DEZARIZ_HOSTILE_YIELD_TO holds, as a
//                   host's scheduler might; the answer goes on when a fiber
//                   switches back to this one
//   callback        asks dezariz.dll's request 1003 for model 8742 itself, with
//                   this library's own path and, as host context, the text after
//                   the description's first line "----"; HostileInner gives
//                   the answer
// The writes follow one another from the destination on. A line without a
// write reports success without writing; a name without a line fails with 2.
// Lines after a "----" line belong to the call-back's description only.
// Bytes are written one by one from this library's own code, so a write that
// runs into a no-access page faults here, not in a runtime library.
//
// Every call is noted (export, value name, destination, bytes written) in a
// table that HostileCalls hands out. The table lives as long as the library
// stays mapped: a test that keeps a load of its own reads it after a request.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dezariz/oupm.h"

// The static C++ library allocates its emergency exception pool (about 70 KiB)
// at each load and frees it only when asked: without this, every load and
// unload of this DLL left the pool behind in the C runtime's heap. (LLVM's
// C++ library, in the Arm64 build, has no such pool.)
#if defined(__GLIBCXX__)
namespace __gnu_cxx {
void __freeres();
}  // namespace __gnu_cxx
#endif

namespace {

constexpr std::int32_t kNotFound = 2;

struct HostileCall {
  char exportKind;  // 'B', 'I' or 'S'
  char valueName[39];
  void* destination;
  std::size_t written;
};
constexpr int kMaxCalls = 64;
HostileCall calls[kMaxCalls];
LONG callCount = 0;

HMODULE self = nullptr;
// In the first page, which is never mapped; volatile, so the write is made as written.
volatile std::uintptr_t nowhere = 0x10;
constexpr char kInnerMark[] = "----\n";

// Answers being given right now, and the most at any one moment.
LONG inside = 0;
LONG mostInside = 0;

struct Inside {
  Inside() {
    const LONG now = InterlockedIncrement(&inside);
    for (LONG seen = mostInside; now > seen; seen = mostInside)
      if (InterlockedCompareExchange(&mostInside, now, seen) == seen) break;
  }
  ~Inside() { InterlockedDecrement(&inside); }
};

// The answer of the last call-back's request 1003.
OupmOptionPair innerPairs[OUPM_MAX_OPTION_PAIRS];
OupmAutoConfigResult innerResult;

void CallBack(const char* description) {
  const char* inner = std::strstr(description, kInnerMark);
  const HMODULE module = GetModuleHandleA(OUPM_MODULE_NAME);
  const auto oupm =
      module != nullptr
          ? reinterpret_cast<OupmFunctionPtr>(reinterpret_cast<void*>(GetProcAddress(module, OUPM_EXPORT_NAME)))
          : nullptr;
  if (oupm == nullptr) return;
  char path[MAX_PATH] = {};
  GetModuleFileNameA(self, path, MAX_PATH);
  OupmAutoConfigRequest request = {};
  request.size = sizeof request;
  request.libraryPath = path;
  request.hostContext = const_cast<char*>(inner != nullptr ? inner + sizeof kInnerMark - 1 : "");
  std::memset(&innerResult, 0, sizeof innerResult);
  std::memset(innerPairs, 0, sizeof innerPairs);
  innerResult.pairs = innerPairs;
  oupm(OUPM_REQ_AUTO_CONFIGURE, OUPM_MODEL_VELTRA_7720DN, reinterpret_cast<intptr_t>(&request), &innerResult);
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The directives after "Name =" for `name`, or false when there is no line.
bool Directives(const char* description, const char* name, std::string* directives) {
  if (description == nullptr) return false;
  std::string all = description;
  all = all.substr(0, all.find(kInnerMark));
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(at, end - at);
    at = end + 1;
    const auto equals = line.find('=');
    if (equals == std::string::npos || Trim(line.substr(0, equals)) != name) continue;
    *directives = Trim(line.substr(equals + 1));
    return true;
  }
  return false;
}

std::int64_t Number(const char** cursor) {
  char* end = nullptr;
  const std::int64_t n = std::strtoll(*cursor, &end, 0);
  *cursor = end;
  return n;
}

std::int32_t Answer(char kind, void* context, const char* name, std::uint32_t index, void* destination,
                    std::size_t width) {
  std::string directives;
  if (index != 0 || !Directives(static_cast<const char*>(context), name, &directives)) return kNotFound;
  volatile std::uint8_t* out = static_cast<std::uint8_t*>(destination);
  std::size_t written = 0;
  std::int32_t result = 0;
  const Inside counted;
  const LONG slot = InterlockedIncrement(&callCount) - 1;
  HostileCall* note = slot < kMaxCalls ? &calls[slot] : nullptr;
  if (note != nullptr) {
    note->exportKind = kind;
    std::strncpy(note->valueName, name, sizeof note->valueName - 1);
    note->destination = destination;
    note->written = 0;
  }
  const auto put = [&](std::uint8_t byte) {
    out[written++] = byte;
    if (note != nullptr) note->written = written;
  };

  const char* cursor = directives.c_str();
  while (*cursor != '\0') {
    while (*cursor == ' ') ++cursor;
    if (std::strncmp(cursor, "text ", 5) == 0) {
      cursor += 5;
      const std::int64_t n = Number(&cursor);
      while (*cursor == ' ') ++cursor;
      const char c = *cursor != '\0' ? *cursor++ : 'x';
      for (std::int64_t i = 0; i < n; ++i) put(static_cast<std::uint8_t>(c));
      put(0);
    } else if (std::strncmp(cursor, "literal ", 8) == 0) {
      for (cursor += 8; *cursor != '\0'; ++cursor) put(static_cast<std::uint8_t>(*cursor));
      put(0);
    } else if (std::strncmp(cursor, "value ", 6) == 0) {
      cursor += 6;
      const std::uint64_t v = static_cast<std::uint64_t>(Number(&cursor));
      for (std::size_t i = 0; i < width; ++i) put(static_cast<std::uint8_t>(v >> (8 * i)));
    } else if (std::strncmp(cursor, "bytes ", 6) == 0) {
      cursor += 6;
      const std::int64_t n = Number(&cursor);
      const std::uint8_t b = static_cast<std::uint8_t>(Number(&cursor));
      for (std::int64_t i = 0; i < n; ++i) put(b);
    } else if (std::strncmp(cursor, "fill ", 5) == 0) {
      cursor += 5;
      const std::int64_t n = Number(&cursor);
      const int b = static_cast<int>(Number(&cursor));
      std::memset(destination, b, static_cast<std::size_t>(n));
      written += static_cast<std::size_t>(n);
    } else if (std::strncmp(cursor, "fault", 5) == 0) {
      cursor += 5;
      *reinterpret_cast<volatile std::uint8_t*>(nowhere) = 1;
    } else if (std::strncmp(cursor, "raise ", 6) == 0) {
      cursor += 6;
      RaiseException(static_cast<DWORD>(Number(&cursor)), /*flags=*/0, 0, nullptr);
    } else if (std::strncmp(cursor, "sleep ", 6) == 0) {
      cursor += 6;
      Sleep(static_cast<DWORD>(Number(&cursor)));
    } else if (std::strncmp(cursor, "hold", 4) == 0) {
      cursor += 4;
      const HANDLE release = CreateEventA(nullptr, /*manualReset=*/TRUE, FALSE, "dezariz-hostile-release");
      WaitForSingleObject(release, 60000);
      CloseHandle(release);
    } else if (std::strncmp(cursor, "yield", 5) == 0) {
      cursor += 5;
      char to[32] = {};
      if (GetEnvironmentVariableA("DEZARIZ_HOSTILE_YIELD_TO", to, sizeof to) != 0)
        SwitchToFiber(reinterpret_cast<void*>(std::strtoull(to, nullptr, 16)));
    } else if (std::strncmp(cursor, "callback", 8) == 0) {
      cursor += 8;
      CallBack(static_cast<const char*>(context));
    } else if (std::strncmp(cursor, "result ", 7) == 0) {
      cursor += 7;
      result = static_cast<std::int32_t>(Number(&cursor));
    } else {
      break;  // an unknown word ends the line
    }
  }
  return result;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
    // Unloaded, not the process ending: the static C++ library's pool goes too.
#if defined(__GLIBCXX__)
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) __gnu_cxx::__freeres();
#endif
  return TRUE;
}

std::int32_t KTZADC_GetValueBoolean(void* context, const char* name, std::uint32_t index, std::uint16_t* value) {
  return Answer('B', context, name, index, value, 2);
}

std::int32_t KTZADC_GetValueInteger(void* context, const char* name, std::uint32_t index, std::int32_t* value) {
  return Answer('I', context, name, index, value, 4);
}

std::int32_t KTZADC_GetValueString(void* context, const char* name, std::uint32_t index, char* value) {
  return Answer('S', context, name, index, value, 0);
}

// The calls noted since the last reset, oldest first; `count` receives how many.
const HostileCall* HostileCalls(int* count) {
  *count = callCount < kMaxCalls ? static_cast<int>(callCount) : kMaxCalls;
  return calls;
}

// The most answers that were given at the same moment since the last reset.
int HostileOverlap() { return static_cast<int>(mostInside); }

// The answer that the last call-back got.
const OupmAutoConfigResult* HostileInner() { return &innerResult; }

void HostileReset() {
  callCount = 0;
  mostInside = 0;
}

}  // extern "C"
