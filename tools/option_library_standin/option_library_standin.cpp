// A stand-in for the driver's option query library, built as qdpscssx.dll for
// tests and demonstrations. It is NOT the driver's closed library: it asks no
// printer, and answers every question from a small printer description file.
//
// The host context value is taken as the path of that file (a NUL-terminated
// 8-bit text); a null context means qdpscssx.txt beside this library. The
// file holds one "Name = value" line per answer ('#' starts a comment):
//   Name = 512             the answer (booleans: true, false or a number)
//   Name = "public "       a text, quotes kept off, blanks inside kept
//   Name = !fail 7         the export fails with 7 and writes nothing
// A name with no line is missing: the export fails with kNotFound.
//
// Each load and each unload adds one to the process environment variables
// QDPSCSSX_STANDIN_LOADS and QDPSCSSX_STANDIN_FREES, so a caller can count
// them although the library keeps no state between loads.
#include <windows.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

constexpr std::int32_t kNotFound = 2;       // no line for the name
constexpr std::int32_t kNoDescription = 3;  // the description file cannot be read
constexpr std::int32_t kNotThatType = 4;    // the line does not hold a value of the asked type
constexpr std::int32_t kNoSuchIndex = 5;    // every value has index 0 only

HMODULE self = nullptr;

void CountInEnvironment(const char* variable) {
  char text[32] = {};
  const DWORD n = GetEnvironmentVariableA(variable, text, sizeof text);
  const long count = (n > 0 && n < sizeof text) ? std::strtol(text, nullptr, 10) : 0;
  // No C runtime formatting: under an arm64 Wine the runtime is Linux code,
  // and a va_list handed to it faults (here, in DllMain, failing the load).
  *std::to_chars(text, text + sizeof text - 1, count + 1).ptr = '\0';
  SetEnvironmentVariableA(variable, text);
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string DescriptionPath(void* context) {
  if (context != nullptr) return static_cast<const char*>(context);
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  std::string own(path, n);
  return own.substr(0, own.find_last_of("\\/") + 1) + "qdpscssx.txt";
}

// The answer for `name`: 0 and its text, or the failure code.
std::int32_t Lookup(void* context, const char* name, std::uint32_t index, std::string* value) {
  if (index != 0) return kNoSuchIndex;
  FILE* file = std::fopen(DescriptionPath(context).c_str(), "r");
  if (file == nullptr) return kNoDescription;
  std::int32_t answer = kNotFound;
  char line[1024];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    std::string text = line;
    const auto hash = text.find('#');
    const auto equals = text.find('=');
    if (equals == std::string::npos || (hash != std::string::npos && hash < equals)) continue;
    if (Trim(text.substr(0, equals)) != name) continue;
    std::string rest = Trim(text.substr(equals + 1));
    if (rest.rfind("!fail", 0) == 0) {
      answer = static_cast<std::int32_t>(std::strtol(rest.c_str() + 5, nullptr, 10));
      if (answer == 0) answer = kNotFound;  // a failure never reads as success
    } else {
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
      *value = rest;
      answer = 0;
    }
    break;
  }
  std::fclose(file);
  return answer;
}

bool ParseInteger(const std::string& text, long long* number) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
  *number = std::strtoll(text.c_str(), &end, hex ? 16 : 10);  // no octal surprises
  return errno == 0 && *end == '\0';
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    self = instance;
    CountInEnvironment("QDPSCSSX_STANDIN_LOADS");
  } else if (reason == DLL_PROCESS_DETACH) {
    CountInEnvironment("QDPSCSSX_STANDIN_FREES");
#if defined(__GLIBCXX__)
    if (reserved == nullptr) __gnu_cxx::__freeres();  // unloaded, not the process ending
#endif
  }
  return TRUE;
}

std::int32_t KTZADC_GetValueBoolean(void* context, const char* name, std::uint32_t index, std::uint16_t* value) {
  std::string text;
  if (const std::int32_t answer = Lookup(context, name, index, &text); answer != 0) return answer;
  long long number = 0;
  if (text == "true")
    number = 1;
  else if (text == "false")
    number = 0;
  else if (!ParseInteger(text, &number) || number < 0 || number > 0xFFFF)
    return kNotThatType;
  *value = static_cast<std::uint16_t>(number);
  return 0;
}

std::int32_t KTZADC_GetValueInteger(void* context, const char* name, std::uint32_t index, std::int32_t* value) {
  std::string text;
  if (const std::int32_t answer = Lookup(context, name, index, &text); answer != 0) return answer;
  long long number = 0;
  if (!ParseInteger(text, &number) || number < INT32_MIN || number > UINT32_MAX) return kNotThatType;
  *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(number));  // 0xFFFFFFFF reads as -1
  return 0;
}

// As the real library's interface has it, the destination's size is not
// passed: the whole text is copied.
std::int32_t KTZADC_GetValueString(void* context, const char* name, std::uint32_t index, char* value) {
  std::string text;
  if (const std::int32_t answer = Lookup(context, name, index, &text); answer != 0) return answer;
  std::memcpy(value, text.c_str(), text.size() + 1);
  return 0;
}

}  // extern "C"
