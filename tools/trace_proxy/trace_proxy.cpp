// The tracing proxy: a module of the same name and resources that hands every
// call on to the real module and, when a trace file is named, writes one JSON
// line per call. A host cannot tell it from the module except by the file.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "dezariz/oupm.h"
#include "dezariz/oupm_version.h"
#include "tools/trace_proxy/trace_shapes.h"

namespace {

using namespace dezariz::trace;

// Both names serve twice: as an environment variable and, when that gives nothing, as a value
// under the settings key in the registry.
constexpr wchar_t kTargetVariable[] = L"DEZARIZ_TRACE_TARGET";
constexpr wchar_t kFileVariable[] = L"DEZARIZ_TRACE_FILE";
// Host texts are read up to here: far beyond anything the module accepts.
constexpr std::size_t kLongestText = 65536;

// Read on every call: kept in this unit, so the untraced path is one load and
// one indirect jump.
constinit OupmFunctionPtr target = nullptr;
constinit HANDLE traceFile = nullptr;  // none: forwarding only
// Holds the one reference that Attach takes with LoadLibraryExW; Detach gives it back unless the
// process is ending.
constinit HMODULE targetModule = nullptr;
// Half-open range, set once in Attach and used to tell pointers into the target's image from the
// host's own.
constinit std::uintptr_t targetStart = 0, targetEnd = 0;  // the target's image
constinit SRWLOCK lineLock = SRWLOCK_INIT;
// Changed under lineLock; the first call line gets 1.
constinit std::uint64_t lastSeq = 0;
constinit LARGE_INTEGER loadedAt = {};
constinit LARGE_INTEGER ticksPerSecond = {};

// --- Settings -------------------------------------------------------------

std::wstring FromEnvironment(const wchar_t* name) {
  // Room for 520 characters with the terminator, so 519 is the longest value accepted. On success
  // the call returns the length without the terminator; for a longer value it returns the size
  // needed, which fails the strict comparison below and yields an empty string.
  wchar_t value[MAX_PATH * 2];
  const DWORD n = GetEnvironmentVariableW(name, value, static_cast<DWORD>(std::size(value)));
  return n > 0 && n < std::size(value) ? std::wstring(value, n) : std::wstring();
}

// A REG_SZ or REG_EXPAND_SZ under the module's settings key (string 1 of the
// resources this proxy carries, below HKEY_LOCAL_MACHINE): hosts started by
// the system have no shell to set the environment.
std::wstring FromRegistry(HMODULE self, const wchar_t* name) {
  wchar_t keyPath[260];
  if (LoadStringW(self, 1, keyPath, static_cast<int>(std::size(keyPath))) <= 0) return {};
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  wchar_t value[MAX_PATH * 2] = {};
  // The size is in bytes and leaves out the last character, which stays zero from the initializer.
  // A longer value makes the query fail and counts as not set.
  DWORD type = 0, size = sizeof value - sizeof(wchar_t);
  const LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  // The stored size may or may not include terminators, so any at the end are stripped; otherwise
  // they would stay part of the string's length.
  std::wstring text(value, size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  if (type == REG_EXPAND_SZ) {
    wchar_t expanded[MAX_PATH * 2];
    const DWORD n = ExpandEnvironmentStringsW(text.c_str(), expanded, static_cast<DWORD>(std::size(expanded)));
    // This call counts the terminator in its result, unlike the environment read above, so a
    // result equal to the buffer size still fits.
    text = n > 0 && n <= std::size(expanded) ? std::wstring(expanded) : std::wstring();
  }
  return text;
}

// The environment wins. A variable that is unset, empty or too long gives an empty string, and the
// registry is asked instead.
std::wstring Setting(HMODULE self, const wchar_t* name) {
  std::wstring value = FromEnvironment(name);
  return value.empty() ? FromRegistry(self, name) : value;
}

// Returns false in every case so that Attach can report and fail in one statement; the reason goes
// to the debugger output.
bool Refuse(const std::wstring& reason) {
  OutputDebugStringW((L"dezariz trace proxy: not loaded: " + reason + L"\n").c_str());
  return false;
}

// --- JSON -----------------------------------------------------------------

std::string Utf8(const std::wstring& text) {
  // The first call measures, the second fills. The length is passed explicitly, so no terminator
  // is counted, and an empty or failed conversion gives an empty string.
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

void AppendQuoted(std::string& line, const std::string& utf8) {
  line += '"';
  for (const char c : utf8) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would pass
    // the test for control characters; as unsigned they are 0x80 or more and are copied unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      line += '\\';
      line += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      line += escaped;
    } else {
      line += c;
    }
  }
  line += '"';
}

// Texts exchanged with the module are in the ANSI code page; the trace is UTF-8.
void AppendText(std::string& line, const char* text) {
  if (text == nullptr) {
    line += "null";
    return;
  }
  // Looks no further than kLongestText bytes for the terminator. A longer text is recorded as its
  // first 65536 bytes, with no mark that it was cut.
  const int length = static_cast<int>(strnlen(text, kLongestText));
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  const int n = length > 0 ? MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), length) : 0;
  wide.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  AppendQuoted(line, Utf8(wide));
}

void AppendHex(std::string& line, const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  line += '"';
  for (std::size_t i = 0; i < size; ++i) {
    line += kDigits[bytes[i] >> 4];
    line += kDigits[bytes[i] & 15];
  }
  line += '"';
}

void AppendNumber(std::string& line, long long value) { line += std::to_string(value); }

// --- One call --------------------------------------------------------------

template <typename T>
T Read(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Turns the request's argument into one JSON value and must run before the target is called, as
// the target may change what it points to. The out pointer is needed for the auto-config record
// alone, whose printer handle lies in the answer.
void AppendIn(std::string& line, InKind kind, std::intptr_t in, const void* out) {
  const void* p = reinterpret_cast<const void*>(in);
  if (kind == InKind::kNone) {
    line += "null";
  } else if (kind == InKind::kCode) {
    // Tested ahead of the null check because zero is a valid number here. Only the low 32 bits
    // count, read as signed: 0xFFFFFFFF is written as -1.
    AppendNumber(line, static_cast<std::int32_t>(static_cast<std::uint32_t>(in)));
  } else if (p == nullptr) {
    line += "null";
  } else if (kind == InKind::kText) {
    AppendText(line, static_cast<const char*>(p));
  } else if (kind == InKind::kTextPair) {
    const auto* pair = static_cast<const char* const*>(p);
    line += '[';
    AppendText(line, pair[0]);
    line += ',';
    AppendText(line, pair[1]);
    line += ']';
  } else if (kind == InKind::kAutoConfig) {
    const auto request = Read<OupmAutoConfigRequest>(p);
    // The host context is the host's pointer and stays out; the printer
    // handle, the host's too, only says which source the module reads.
    line += "{\"size\":";
    AppendNumber(line, request.size);
    // The module reads the path only from a record of the right size.
    line += ",\"library_path\":";
    AppendText(line, request.size == sizeof request ? request.libraryPath : nullptr);
    line += ",\"printer_handle\":";
    line += out != nullptr && Read<void*>(static_cast<const std::uint8_t*>(out) +
                                          offsetof(OupmAutoConfigResult, printerHandle)) != nullptr
                ? "true"
                : "false";
    line += '}';
  } else if (kind == InKind::kCapacity) {
    AppendNumber(line, Read<std::uint32_t>(p));
  } else if (kind == InKind::kSettings) {
    const char* s = static_cast<const char*>(p);
    const char* end = s + kLongestText;
    line += '[';
    // The list ends at an empty string: the bytes A, 0, B, 0, 0 give ["A","B"]. The end limit
    // stops a list that lacks its closing zero.
    for (bool first = true; s < end && *s != '\0'; first = false) {
      if (!first) line += ',';
      const std::size_t length = strnlen(s, static_cast<std::size_t>(end - s));
      // The copy has its own terminator, so a text cut at the limit is not read beyond it.
      AppendText(line, std::string(s, length).c_str());
      s += length + 1;
    }
    line += ']';
  }
}

// Gives the number of bytes of out that may be read, and so guards the copies made before and
// after the call. Zero means out is not to be copied: an unknown request, a null out, or a feature
// list with no capacity given. With a capacity of 10 and a table width of 64 the result is 10.
std::uint32_t WidthOfCall(const RequestShape* shape, std::intptr_t in, const void* out) {
  if (shape == nullptr || out == nullptr) return 0;
  std::uint32_t capacity = 0;
  if (shape->answer == AnswerKind::kMultiSz && in != 0)  // the host's buffer is as long as it says
    capacity = Read<std::uint32_t>(reinterpret_cast<const void*>(in));
  return static_cast<std::uint32_t>(AnswerWidth(*shape, capacity));
}

struct Answer {
  std::uint8_t bytes[kWidestAnswer];
  std::uint32_t width;
};

// Copies the answer and blanks its pointer fields, whose addresses would differ from run to run.
// The bound in the loop keeps the blanking within the bytes copied.
Answer Snapshot(const RequestShape& shape, std::uint32_t width, const void* out) {
  Answer a = {};
  a.width = width;
  if (width > 0) std::memcpy(a.bytes, out, width);
  const PointerSlots slots = PointerSlotsOf(shape.answer);
  for (std::uint32_t i = 0; i < slots.count; ++i)
    if (slots.offsets[i] + sizeof(void*) <= width) std::memset(a.bytes + slots.offsets[i], 0, sizeof(void*));
  return a;
}

void AppendRuleRows(std::string& line, const OupmTextFieldRule* rows) {
  if (rows == nullptr) {
    line += "null";
    return;
  }
  // The table has no stored length; it ends at the first row whose key is 0. That row is written
  // too, so two rules give three rows of hex.
  std::size_t count = 0;
  while (rows[count].key != 0) ++count;
  line += "{\"rows\":";
  AppendHex(line, reinterpret_cast<const std::uint8_t*>(rows), (count + 1) * sizeof *rows);
  line += '}';
}

// What the answer's pointers point to: module texts and tables, and the pairs
// the module wrote into the host's room. rawBefore: out as the host passed it.
void AppendPointsTo(std::string& line, const RequestShape& shape, const void* out, const std::uint8_t* rawBefore) {
  const auto* bytes = static_cast<const std::uint8_t*>(out);
  const PointerSlots slots = PointerSlotsOf(shape.answer);
  if (shape.answer == AnswerKind::kAutoConfig) {
    const auto result = Read<OupmAutoConfigResult>(out);
    // The count comes from the answer, so it is held to 0 through 4 before it limits the loop: -1
    // gives no pairs and 7 gives four. A null pairs pointer gives an empty list.
    const int count = result.pairCount < 0 ? 0 : result.pairCount > 4 ? 4 : result.pairCount;
    line += ",\"points_to\":{\"" + std::to_string(offsetof(OupmAutoConfigResult, pairs)) + "\":{\"pairs\":[";
    for (int i = 0; result.pairs != nullptr && i < count; ++i) {
      if (i != 0) line += ',';
      line += '[';
      AppendText(line, result.pairs[i].keyword);
      line += ',';
      AppendText(line, result.pairs[i].option);
      line += ']';
    }
    line += "]}}";
    return;
  }
  std::string entries;
  for (std::uint32_t i = 0; i < slots.count; ++i) {
    const std::uint32_t at = slots.offsets[i];
    const auto pointer = Read<std::uintptr_t>(bytes + at);
    // Compares with the raw copy, since the snapshots have these fields zeroed. A field the module
    // rewrote with the value it already held counts as not written and is followed only if it
    // points into the image.
    if (!FollowPointer(std::memcmp(rawBefore + at, bytes + at, sizeof pointer) != 0, pointer, targetStart, targetEnd))
      continue;
    entries += (entries.empty() ? "\"" : ",\"") + std::to_string(at) + "\":";
    // Reached when the module replaced a host value with null, which the trace keeps apart from a
    // field left alone: that one gets no entry.
    if (pointer == 0) {
      entries += "null";
    } else if (shape.answer == AnswerKind::kRuleTable) {
      AppendRuleRows(entries, reinterpret_cast<const OupmTextFieldRule*>(pointer));
    } else {
      entries += "{\"text\":";
      AppendText(entries, reinterpret_cast<const char*>(pointer));
      entries += '}';
    }
  }
  if (!entries.empty()) line += ",\"points_to\":{" + entries + "}";
}

// Multiplies before dividing, since the other order would lose everything below a second. At
// 10,000,000 ticks per second, 25 ticks give 2. Attach must have read the frequency first, or this
// would divide by zero.
std::uint64_t MicrosecondsSinceLoad() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart - loadedAt.QuadPart) * 1000000u /
         static_cast<std::uint64_t>(ticksPerSecond.QuadPart);
}

// Whole lines only, and each handed to the system before the call returns:
// a host that crashes later leaves every finished call in the file.
void WriteLine(std::string& line) {
  // The number is taken and the line written under one lock, so the order in the file matches seq.
  // Both happen after the target has returned: seq follows the order in which calls finish, while
  // time_us tells when they began.
  AcquireSRWLockExclusive(&lineLock);
  const std::string seq = "{\"seq\":" + std::to_string(++lastSeq);
  // Callers pass a line that starts with a brace and a comma. Replacing the brace turns
  // {,"thread":7 into {"seq":1,"thread":7.
  line.replace(0, 1, seq);
  DWORD written = 0;
  WriteFile(traceFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  ReleaseSRWLockExclusive(&lineLock);
}

// Everything about the host's input and the old contents of out is gathered before the target
// runs, the rest after it. A request without a row in the shape table is still forwarded and
// logged, with a null input and no answer bytes.
std::intptr_t TracedCall(std::int32_t request, std::uint32_t modelId, std::intptr_t in, void* out) {
  const RequestShape* shape = ShapeOf(request);
  const std::uint64_t started = MicrosecondsSinceLoad();
  std::string line = "{,\"thread\":" + std::to_string(GetCurrentThreadId()) +
                     ",\"time_us\":" + std::to_string(started) + ",\"request\":" + std::to_string(request) +
                     ",\"model_id\":" + std::to_string(modelId) + ",\"in\":";
  AppendIn(line, shape != nullptr ? shape->in : InKind::kNone, in, out);
  const std::uint32_t width = WidthOfCall(shape, in, out);
  const Answer before = shape != nullptr ? Snapshot(*shape, width, out) : Answer{};
  // Keeps the pointer values that the snapshot blanks; AppendPointsTo needs them to see which
  // fields the module wrote.
  std::uint8_t rawBefore[kWidestAnswer];
  if (width > 0) std::memcpy(rawBefore, out, width);

  const std::intptr_t returned = target(request, modelId, in, out);
  // Must directly follow the call: building and writing the line can change the thread's last
  // error, which is put back just before returning.
  const DWORD lastError = GetLastError();  // the module's, as the host would see it without the proxy

  if (shape != nullptr) {
    const Answer after = Snapshot(*shape, width, out);
    line += ",\"out_before\":";
    AppendHex(line, before.bytes, before.width);
    line += ",\"out_after\":";
    AppendHex(line, after.bytes, after.width);
    // Skipped for an answer cut short by the host's capacity, and for a null out where the request
    // has an answer, because AppendPointsTo reads whole fields from out.
    if (width == shape->width) AppendPointsTo(line, *shape, out, rawBefore);
  }
  line += ",\"returned\":";
  if (shape != nullptr && shape->answer == AnswerKind::kMultiSz) {  // an address in out: kept as its offset
    // Zero means no address, not a distance. With out at 0x1000, a return of 0x1004 is written as
    // 4.
    if (returned == 0)
      line += "null";
    else
      line += "{\"out_offset\":" + std::to_string(returned - reinterpret_cast<std::intptr_t>(out)) + "}";
  } else {
    AppendNumber(line, returned);
  }
  line += "}\n";
  WriteLine(line);
  SetLastError(lastError);
  return returned;
}

// --- The first line ---------------------------------------------------------

std::string FileVersionOf(HMODULE module, bool product) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));  // RT_VERSION
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const auto* block = static_cast<const std::uint8_t*>(loaded != nullptr ? LockResource(loaded) : nullptr);
  const DWORD size = found != nullptr ? SizeofResource(module, found) : 0;
  // Searches the version resource for its fixed block, which is aligned to four bytes, hence the
  // step. The size test comes before each read, so a short or absent resource ends in an empty
  // string.
  for (DWORD i = 0; block != nullptr && i + sizeof(VS_FIXEDFILEINFO) <= size; i += 4) {
    const auto fixed = Read<VS_FIXEDFILEINFO>(block + i);
    if (fixed.dwSignature != 0xFEEF04BD) continue;
    const DWORD ms = product ? fixed.dwProductVersionMS : fixed.dwFileVersionMS;
    const DWORD ls = product ? fixed.dwProductVersionLS : fixed.dwFileVersionLS;
    // Each 32-bit half holds two numbers, high word first: 0x00020005 and 0x0001000A give
    // 2.5.1.10.
    return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." + std::to_string(HIWORD(ls)) + "." +
           std::to_string(LOWORD(ls));
  }
  return "";
}

// The CodeView record as the host's version command shows it: signature in
// hex, then the age.
std::string BuildIdOf(HMODULE module) {
  // A module handle from a normal load is the image's base address, so the offsets in its headers
  // can be added to it directly.
  const auto* base = reinterpret_cast<const std::uint8_t*>(module);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DEBUG];
  const auto* entries = reinterpret_cast<const IMAGE_DEBUG_DIRECTORY*>(base + directory.VirtualAddress);
  for (DWORD i = 0; directory.VirtualAddress != 0 && i < directory.Size / sizeof *entries; ++i) {
    // A record needs 24 bytes: 4 for the RSDS mark, 16 for the signature and 4 for the age.
    if (entries[i].Type != IMAGE_DEBUG_TYPE_CODEVIEW || entries[i].SizeOfData < 24) continue;
    const std::uint8_t* record = base + entries[i].AddressOfRawData;
    if (entries[i].AddressOfRawData == 0 || std::memcmp(record, "RSDS", 4) != 0) continue;
    std::string id;
    AppendHex(id, record + 4, 16);
    // AppendHex puts quotes around its 32 digits, and substr drops them. The signature's bytes
    // stand in memory order, not in the regrouped form in which GUIDs are usually printed.
    return id.substr(1, 32) + " age " + std::to_string(Read<DWORD>(record + 20));
  }
  return "";
}

void AppendOptionalText(std::string& line, const std::string& utf8) {
  if (utf8.empty())
    line += "null";
  else
    AppendQuoted(line, utf8);
}

// Runs inside Attach, once target module and trace file are both set, and before calls are
// forwarded. That is why it takes no lock; this line carries no seq.
void WriteFirstLine(const std::wstring& targetPath) {
  std::string line =
      "{\"format\":\"" + std::string(kTraceFormat) + "\",\"proxy_version\":\"" DEZARIZ_VERSION_STRING "\",\"target\":";
  AppendQuoted(line, Utf8(targetPath));
  line += ",\"target_file_version\":";
  AppendOptionalText(line, FileVersionOf(targetModule, false));
  line += ",\"target_product_version\":";
  AppendOptionalText(line, FileVersionOf(targetModule, true));
  line += ",\"target_build_id\":";
  AppendOptionalText(line, BuildIdOf(targetModule));
  line += "}\n";
  DWORD written = 0;
  WriteFile(traceFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// --- Load and unload ---------------------------------------------------------

bool Attach(HMODULE self) {
  // Checks the target completely before touching the trace file, so a bad target does not empty an
  // earlier trace. Each refusal first releases what was acquired so far, because Detach is not run
  // after a failed attach.
  const std::wstring targetPath = Setting(self, kTargetVariable);
  if (targetPath.empty())
    return Refuse(std::wstring(kTargetVariable) + L" is set neither in the environment nor in the registry");
  // With this flag the search for the target's own dependencies starts in the target's directory
  // instead of the host's. It is defined for absolute paths.
  targetModule = LoadLibraryExW(targetPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (targetModule == nullptr)
    return Refuse(L"cannot load " + targetPath + L" (error " + std::to_wstring(GetLastError()) + L")");
  // Itself as its own target would call itself for ever.
  if (targetModule == self) {
    // Loading a module that is already loaded just adds a reference, and this gives that one back.
    FreeLibrary(targetModule);
    targetModule = nullptr;
    return Refuse(targetPath + L" is this proxy, not the module");
  }
  target = OUPM_FUNCTION_FROM_PROC(GetProcAddress(targetModule, OUPM_EXPORT_NAME));
  if (target == nullptr) {
    FreeLibrary(targetModule);
    targetModule = nullptr;
    return Refuse(targetPath + L" has no " OUPM_EXPORT_NAME L" export");
  }
  const auto* image = reinterpret_cast<const std::uint8_t*>(targetModule);
  targetStart = reinterpret_cast<std::uintptr_t>(image);
  targetEnd = targetStart + reinterpret_cast<const IMAGE_NT_HEADERS64*>(
                                image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew)
                                ->OptionalHeader.SizeOfImage;
  const std::wstring tracePath = Setting(self, kFileVariable);
  if (tracePath.empty()) return true;  // forwards, records nothing
  // Each load starts an empty file, replacing an earlier trace. Others may read it while it is
  // open but not write: a second process naming the same file fails here and its proxy does not
  // load.
  traceFile = CreateFileW(tracePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (traceFile == INVALID_HANDLE_VALUE) {
    // The rest of the code tests for null to mean no trace, so the invalid handle value must not
    // stay here.
    traceFile = nullptr;
    // Read before FreeLibrary, which may overwrite it.
    const DWORD error = GetLastError();
    FreeLibrary(targetModule);
    targetModule = nullptr;
    target = nullptr;
    return Refuse(L"cannot write the trace " + tracePath + L" (error " + std::to_wstring(error) + L")");
  }
  QueryPerformanceFrequency(&ticksPerSecond);
  QueryPerformanceCounter(&loadedAt);
  WriteFirstLine(targetPath);
  return true;
}

void Detach(bool processExiting) {
  if (traceFile != nullptr) CloseHandle(traceFile);
  traceFile = nullptr;
  // At process exit the target is being torn down by the loader anyway.
  if (!processExiting && targetModule != nullptr) FreeLibrary(targetModule);
  targetModule = nullptr;
  target = nullptr;
}

constinit bool attached = false;

}  // namespace

extern "C" std::intptr_t OupmFunction(std::int32_t request, std::uint32_t modelId, std::intptr_t in, void* out) {
  // A successful Attach leaves target set, and a failed one fails the load, so target needs no
  // null check here.
  if (traceFile == nullptr) return target(request, modelId, in, out);
  return TracedCall(request, modelId, in, out);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(self);
    attached = Attach(self);
    return attached;
  }
  // When attach returns FALSE, the system still sends a detach; the flag keeps that one from
  // running Detach.
  if (reason == DLL_PROCESS_DETACH && attached) {
    attached = false;
    // On detach, a non-null reserved means the process is ending, and null means the module is
    // being unloaded by FreeLibrary.
    Detach(reserved != nullptr);
  }
  return TRUE;
}
