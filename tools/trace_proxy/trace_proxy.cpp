// The tracing proxy: a module of the same name and resources that hands every
// call on to the real module and, when a trace file is named, writes a line
// before each call is forwarded and one when it returns. A host cannot tell
// it from the module except by the file.
//
// It reads the host's memory only where the module reads it, in the module's
// order, and through checks that cannot fault: what it cannot read is
// recorded as unreadable, and the module is left to do what it does with it.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "dezariz/oupm.h"
#include "dezariz/oupm_version.h"
#include "tools/trace_proxy/trace_shapes.h"

namespace {

using namespace dezariz::trace;

constexpr wchar_t kTargetVariable[] = L"DEZARIZ_TRACE_TARGET";
constexpr wchar_t kFileVariable[] = L"DEZARIZ_TRACE_FILE";
// Where one load leaves the load count, the last seq and the first load's
// clock for the next load in the same process; the process id in the value
// keeps a child that inherits the environment from taking it for its own.
constexpr wchar_t kStateVariable[] = L"DEZARIZ_TRACE_STATE";
// In the trace file's setting: replaced by the process id.
constexpr wchar_t kPidPlaceholder[] = L"{pid}";
// Host texts are read up to here: far beyond anything the module accepts.
constexpr std::size_t kLongestText = 65536;
// The module's bounded copy of request 1003's path: 259 characters, its NUL,
// and one character more, which tells a path that fits from one that does not.
constexpr int kLibraryPathCopy = 261;
// A section every build of the proxy carries and no module does: a copy of
// the proxy under another name, as the target, would load itself for ever.
constexpr char kProxySection[IMAGE_SIZEOF_SHORT_NAME + 1] = ".dztrace";
[[gnu::used, gnu::section(".dztrace")]] const char proxyMark[] = "dezariz tracing proxy";
// Longer targets are refused: the loader takes no longer path everywhere.
constexpr std::size_t kLongestTargetPath = MAX_PATH - 1;

// Read on every call: kept in this unit, so the untraced path is one load, one
// branch and one indirect jump. `forward` is the target's export while calls
// go straight to it (loaded, not tracing), null while they need the slow path.
constinit std::atomic<OupmFunctionPtr> forward{nullptr};
constinit std::atomic<OupmFunctionPtr> target{nullptr};
constinit std::atomic<bool> tracing{false};

constinit HMODULE self = nullptr;
// The target's image, set before target; threads that race to load it store the same.
constinit std::atomic<std::uintptr_t> targetStart{0}, targetEnd{0};
constinit std::atomic_flag targetFailureSaid = ATOMIC_FLAG_INIT;
// The target's one reference this load holds, taken on the first call under
// loadLock; and the one an earlier load of the proxy in this process left,
// which that call gives back first, so that the target attaches anew as it
// does straight when a host frees the module and loads it again.
constinit SRWLOCK loadLock = SRWLOCK_INIT;
constinit HMODULE targetModule = nullptr;
constinit HMODULE staleTarget = nullptr;
// Made by the runtime's start-up before DllMain runs, and gone after its detach.
std::wstring targetPath;  // the setting, kept from attach for the first call's load
std::wstring tracePath;

// The trace file, its length in whole lines, and seq: under lineLock.
constinit SRWLOCK lineLock = SRWLOCK_INIT;
constinit HANDLE traceFile = nullptr;
constinit std::uint64_t fileEnd = 0;
constinit std::uint64_t lastSeq = 0;
constinit unsigned load = 0;
constinit LARGE_INTEGER firstLoadAt = {};
constinit LARGE_INTEGER ticksPerSecond = {};

// --- Settings -------------------------------------------------------------

// Sized to the value, however long: a long value is never cut or dropped.
std::wstring FromEnvironment(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    if (n < value.size()) return value.substr(0, n);
    value.assign(n, L'\0');
  }
}

std::wstring Expanded(const std::wstring& text) {
  std::wstring out(text.size() + 256, L'\0');
  for (;;) {
    const DWORD n = ExpandEnvironmentStringsW(text.c_str(), out.data(), static_cast<DWORD>(out.size()));
    if (n == 0) return {};
    if (n <= out.size()) return out.substr(0, n - 1);
    out.assign(n, L'\0');
  }
}

// A REG_SZ or REG_EXPAND_SZ under the module's settings key (string 1 of the
// resources this proxy carries, below HKEY_LOCAL_MACHINE): hosts started by
// the system have no shell to set the environment.
std::wstring FromRegistry(const wchar_t* name) {
  wchar_t keyPath[260];
  if (LoadStringW(self, 1, keyPath, static_cast<int>(std::size(keyPath))) <= 0) return {};
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  std::wstring value;
  LONG status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  // The value may grow between the two calls: ask again while it does.
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    value.assign(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = size;
    status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &got);
    if (status == ERROR_SUCCESS) {
      value.resize(got / sizeof(wchar_t));
      break;
    }
    size = got;
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return type == REG_EXPAND_SZ ? Expanded(value) : value;
}

std::wstring Setting(const wchar_t* name) {
  std::wstring value = FromEnvironment(name);
  return value.empty() ? FromRegistry(name) : value;
}

void Say(const std::wstring& message) { OutputDebugStringW((L"dezariz trace proxy: " + message + L"\n").c_str()); }

bool Refuse(const std::wstring& reason) {
  Say(L"not loaded: " + reason);
  return false;
}

std::wstring ErrorText(DWORD error) { return L"(error " + std::to_wstring(error) + L")"; }

// --- Reading the host's memory without faulting ----------------------------

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// How many bytes from `at` on may be read now, up to `limit`: the run of
// committed, readable, unguarded pages. A pointer into the first 64 KiB or the
// kernel's half reads as none.
std::size_t ReadableRun(const void* at, std::size_t limit) {
  auto address = reinterpret_cast<std::uintptr_t>(at);
  std::size_t run = 0;
  while (run < limit) {
    MEMORY_BASIC_INFORMATION region;
    if (address < 0x10000 || VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) == 0) break;
    if (region.State != MEM_COMMIT || (region.Protect & kReadable) == 0 ||
        (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0)
      break;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    run += end - address;
    address = end;
  }
  return run < limit ? run : limit;
}

bool Readable(const void* at, std::size_t size) { return ReadableRun(at, size) == size; }

// A field of a host record, read only if all its bytes can be.
template <typename T>
bool ReadField(const void* record, std::size_t offset, T* value) {
  const auto* at = static_cast<const std::uint8_t*>(record) + offset;
  if (!Readable(at, sizeof *value)) return false;
  std::memcpy(value, at, sizeof *value);
  return true;
}

// A host text up to its NUL. Null when it could be read, else the reason.
const char* ReadText(const char* text, std::string* out) {
  out->clear();
  const char* at = text;
  while (static_cast<std::size_t>(at - text) < kLongestText) {
    const std::size_t run = ReadableRun(at, kLongestText - static_cast<std::size_t>(at - text));
    if (run == 0) return at == text ? "no access" : "unterminated";
    const void* nul = std::memchr(at, '\0', run);
    if (nul != nullptr) {
      out->append(at, static_cast<const char*>(nul) - at);
      return nullptr;
    }
    out->append(at, run);
    at += run;
  }
  return "longer than 65536 bytes";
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

void AppendUnreadable(std::string& line, const char* reason) {
  line += "{\"unreadable\":\"";
  line += reason;
  line += "\"}";
}

// Texts exchanged with the module are in the ANSI code page; the trace is UTF-8.
void AppendAnsi(std::string& line, const std::string& text) {
  const int length = static_cast<int>(text.size());
  std::wstring wide(text.size(), L'\0');
  const int n = length > 0 ? MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), length) : 0;
  wide.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  AppendQuoted(line, Utf8(wide));
}

// A host's text pointer: null, the text, or why it could not be read.
void AppendHostText(std::string& line, const char* text) {
  if (text == nullptr) {
    line += "null";
    return;
  }
  std::string read;
  if (const char* reason = ReadText(text, &read))
    AppendUnreadable(line, reason);
  else
    AppendAnsi(line, read);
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

// Request 1003's record, in the module's order: the size first; the path only
// in a record of the right size, through the module's own bounded copy.
void AppendAutoConfigRequest(std::string& line, const void* request, const void* out) {
  std::uint32_t size = 0;
  if (!ReadField(request, offsetof(OupmAutoConfigRequest, size), &size)) {
    AppendUnreadable(line, "no access");
    return;
  }
  line += "{\"size\":";
  AppendNumber(line, size);
  line += ",\"library_path\":";
  const char* path = nullptr;
  if (size != sizeof(OupmAutoConfigRequest)) {
    line += "null";
  } else if (!ReadField(request, offsetof(OupmAutoConfigRequest, libraryPath), &path)) {
    AppendUnreadable(line, "no access");
  } else if (path == nullptr) {
    line += "null";
  } else {
    // lstrcpynA stops at a fault instead of taking it, as the module relies on.
    char copy[kLibraryPathCopy];
    if (lstrcpynA(copy, path, kLibraryPathCopy) == nullptr)
      AppendUnreadable(line, Readable(path, 1) ? "unterminated" : "no access");
    else
      AppendAnsi(line, copy);
  }
  // The host context is the host's pointer and stays out; the printer
  // handle, the host's too, only says which source the module reads.
  void* printer = nullptr;
  line += ",\"printer_handle\":";
  line +=
      out != nullptr && ReadField(out, offsetof(OupmAutoConfigResult, printerHandle), &printer) && printer != nullptr
          ? "true"
          : "false";
  line += '}';
}

void AppendIn(std::string& line, InKind kind, std::intptr_t in, const void* out) {
  const void* p = reinterpret_cast<const void*>(in);
  if (kind == InKind::kNone) {
    line += "null";
  } else if (kind == InKind::kCode) {
    AppendNumber(line, static_cast<std::int32_t>(static_cast<std::uint32_t>(in)));
  } else if (p == nullptr) {
    line += "null";
  } else if (kind == InKind::kText) {
    AppendHostText(line, static_cast<const char*>(p));
  } else if (kind == InKind::kTextPair) {
    const char* pair[2] = {};
    if (!ReadField(p, 0, &pair)) {
      AppendUnreadable(line, "no access");
      return;
    }
    line += '[';
    AppendHostText(line, pair[0]);
    line += ',';
    AppendHostText(line, pair[1]);
    line += ']';
  } else if (kind == InKind::kAutoConfig) {
    AppendAutoConfigRequest(line, p, out);
  } else if (kind == InKind::kCapacity) {
    std::uint32_t capacity = 0;
    if (ReadField(p, 0, &capacity))
      AppendNumber(line, capacity);
    else
      AppendUnreadable(line, "no access");
  } else if (kind == InKind::kSettings) {
    const char* s = static_cast<const char*>(p);
    std::string settings = "[";
    for (std::string one;; s += one.size() + 1) {
      if (const char* reason = ReadText(s, &one)) {
        AppendUnreadable(line, reason);
        return;
      }
      if (one.empty() || static_cast<std::size_t>(s - static_cast<const char*>(p)) > kLongestText) break;
      if (settings.size() > 1) settings += ',';
      AppendAnsi(settings, one);
    }
    line += settings + ']';
  }
}

// What of out this call may touch: the answer's width, bounded by the host's
// capacity (1006) and by the record's size field (1002), and by what can be
// read at all; unreadable when not even the first byte can.
struct OutSpan {
  std::uint32_t width = 0;
  bool unreadable = false;
};

OutSpan SpanOfCall(const RequestShape* shape, std::intptr_t in, const void* out) {
  if (shape == nullptr || out == nullptr) return {};
  std::uint32_t capacity = 0;
  if (shape->answer == AnswerKind::kMultiSz && in != 0 &&  // the host's buffer is as long as it says
      !ReadField(reinterpret_cast<const void*>(in), 0, &capacity))
    return {};  // the module cannot read it either
  std::size_t width = AnswerWidth(*shape, capacity);
  if (shape->answer == AnswerKind::kLibraryInfo) {
    std::uint32_t sizeField = 0;
    if (!ReadField(out, 0, &sizeField)) return {0, true};
    width = AnswerWidthOfRecord(*shape, width, sizeField);
  }
  const std::size_t readable = ReadableRun(out, width);
  return {static_cast<std::uint32_t>(readable), width > 0 && readable == 0};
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

void AppendOut(std::string& line, const Answer& answer, bool unreadable) {
  if (unreadable)
    AppendUnreadable(line, "no access");
  else
    AppendHex(line, answer.bytes, answer.width);
}

void AppendRuleRows(std::string& line, const OupmTextFieldRule* rows) {
  std::size_t count = 0;
  for (;; ++count) {
    std::uint32_t key = 0;
    if (!ReadField(rows + count, 0, &key) || !Readable(rows + count, sizeof *rows)) {
      AppendUnreadable(line, "unterminated");
      return;
    }
    if (key == 0) break;
  }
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
    const int count = result.pairCount < 0 ? 0 : result.pairCount > 4 ? 4 : result.pairCount;
    line += ",\"points_to\":{\"" + std::to_string(offsetof(OupmAutoConfigResult, pairs)) + "\":{\"pairs\":[";
    for (int i = 0; result.pairs != nullptr && i < count; ++i) {
      OupmOptionPair pair = {};
      if (!ReadField(result.pairs + i, 0, &pair)) break;
      if (i != 0) line += ',';
      line += '[';
      AppendHostText(line, pair.keyword);
      line += ',';
      AppendHostText(line, pair.option);
      line += ']';
    }
    line += "]}}";
    return;
  }
  std::string entries;
  for (std::uint32_t i = 0; i < slots.count; ++i) {
    const std::uint32_t at = slots.offsets[i];
    const auto pointer = Read<std::uintptr_t>(bytes + at);
    if (!FollowPointer(std::memcmp(rawBefore + at, bytes + at, sizeof pointer) != 0, pointer,
                       targetStart.load(std::memory_order_relaxed), targetEnd.load(std::memory_order_relaxed)))
      continue;
    entries += (entries.empty() ? "\"" : ",\"") + std::to_string(at) + "\":";
    if (pointer == 0) {
      entries += "null";
    } else if (shape.answer == AnswerKind::kRuleTable) {
      AppendRuleRows(entries, reinterpret_cast<const OupmTextFieldRule*>(pointer));
    } else {
      entries += "{\"text\":";
      AppendHostText(entries, reinterpret_cast<const char*>(pointer));
      entries += '}';
    }
  }
  if (!entries.empty()) line += ",\"points_to\":{" + entries + "}";
}

std::uint64_t MicrosecondsSinceFirstLoad() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const auto ticks = static_cast<std::uint64_t>(now.QuadPart - firstLoadAt.QuadPart);
  const auto perSecond = static_cast<std::uint64_t>(ticksPerSecond.QuadPart);
  return ticks / perSecond * 1000000u + ticks % perSecond * 1000000u / perSecond;
}

// Calls go straight to the target from now on, once it is loaded.
void StopTracing() {
  tracing.store(false, std::memory_order_relaxed);
  forward.store(target.load(std::memory_order_acquire), std::memory_order_release);
}

// Where a call's begin line lies in the file, for its end line's sake.
struct BeginLine {
  std::uint64_t seq = 0;
  std::uint64_t start = 0, end = 0;
};

// Under lineLock. One write call per line; a write that fails or is short is
// cut back off, so the file holds whole lines only, and tracing stops with
// one message saying why and which line was lost. A call whose end line is
// lost loses its begin line too while nothing follows it, so that the file
// never shows a call the host returned from as one it never returned from.
// seq 0: a header.
bool WriteWhole(const std::string& line, std::uint64_t seq = 0, const BeginLine* begin = nullptr) {
  if (!tracing.load(std::memory_order_relaxed)) return false;
  DWORD written = 0;
  const bool wrote = WriteFile(traceFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  if (wrote && written == line.size()) {
    fileEnd += written;
    return true;
  }
  // A short write that reports success is a full drive as well.
  const DWORD error = wrote ? ERROR_DISK_FULL : GetLastError();
  StopTracing();
  const bool beginToo = begin != nullptr && begin->end == fileEnd;
  if (beginToo) fileEnd = begin->start;
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(fileEnd);
  const bool cut = SetFilePointerEx(traceFile, end, nullptr, FILE_BEGIN) && SetEndOfFile(traceFile);
  const std::wstring which =
      seq == 0 ? L"a load's header"
               : L"seq " + std::to_wstring(seq) + (begin != nullptr ? L"'s end line" : L"'s begin line");
  std::wstring left;
  if (!cut)
    left = L"; the last line could not be cut back and is partial";
  else if (beginToo)
    left = L"; its begin line is cut back too, the file holds whole calls only";
  else if (begin != nullptr)
    left = L"; its begin line stays, with later lines after it, and reads as never returned";
  else
    left = L"; the file holds whole lines only";
  Say(L"tracing stopped: writing " + which + L" to " + tracePath + L" failed " + ErrorText(error) + left);
  return false;
}

void WriteLine(const std::string& line) {
  AcquireSRWLockExclusive(&lineLock);
  WriteWhole(line);
  ReleaseSRWLockExclusive(&lineLock);
}

// The begin line takes its seq where it is written, so begins are in seq order.
BeginLine WriteBegin(const std::string& rest) {
  AcquireSRWLockExclusive(&lineLock);
  BeginLine begin;
  begin.seq = ++lastSeq;
  begin.start = fileEnd;
  WriteWhole("{\"seq\":" + std::to_string(begin.seq) + ",\"phase\":\"begin\",\"load\":" + std::to_string(load) + rest,
             begin.seq);
  begin.end = fileEnd;
  ReleaseSRWLockExclusive(&lineLock);
  return begin;
}

void WriteEnd(const std::string& line, const BeginLine& begin) {
  AcquireSRWLockExclusive(&lineLock);
  WriteWhole(line, begin.seq, &begin);
  ReleaseSRWLockExclusive(&lineLock);
}

OupmFunctionPtr LoadTarget();

std::intptr_t TracedCall(OupmFunctionPtr call, std::int32_t request, std::uint32_t modelId, std::intptr_t in,
                         void* out) {
  const RequestShape* shape = ShapeOf(request);
  std::string line = ",\"thread\":" + std::to_string(GetCurrentThreadId()) +
                     ",\"start_us\":" + std::to_string(MicrosecondsSinceFirstLoad()) +
                     ",\"request\":" + std::to_string(request) + ",\"model_id\":" + std::to_string(modelId) +
                     ",\"in\":";
  AppendIn(line, shape != nullptr ? shape->in : InKind::kNone, in, out);
  const OutSpan span = SpanOfCall(shape, in, out);
  std::uint8_t rawBefore[kWidestAnswer];
  if (span.width > 0) std::memcpy(rawBefore, out, span.width);
  if (shape != nullptr) {
    line += ",\"out_before\":";
    AppendOut(line, Snapshot(*shape, span.width, out), span.unreadable);
  }
  line += "}\n";
  const BeginLine begin = WriteBegin(line);
  const std::uint64_t seq = begin.seq;

  const std::intptr_t returned = call != nullptr ? call(request, modelId, in, out) : 0;
  const DWORD lastError = GetLastError();  // the module's, as the host would see it without the proxy

  line = "{\"seq\":" + std::to_string(seq) + ",\"phase\":\"end\",\"thread\":" + std::to_string(GetCurrentThreadId()) +
         ",\"end_us\":" + std::to_string(MicrosecondsSinceFirstLoad());
  if (call == nullptr) line += ",\"not_served\":true";
  if (shape != nullptr) {
    line += ",\"out_after\":";
    AppendOut(line, Snapshot(*shape, span.width, out), span.unreadable);
    if (span.width == shape->width) AppendPointsTo(line, *shape, out, rawBefore);
  }
  line += ",\"returned\":";
  if (shape != nullptr && shape->answer == AnswerKind::kMultiSz) {  // an address in out: kept as its offset
    if (returned == 0)
      line += "null";
    else
      line += "{\"out_offset\":" + std::to_string(returned - reinterpret_cast<std::intptr_t>(out)) + "}";
  } else {
    AppendNumber(line, returned);
  }
  line += "}\n";
  WriteEnd(line, begin);
  SetLastError(lastError);
  return returned;
}

// --- The target's file, read without the loader ----------------------------

// The target mapped as plain data: no code of it runs, and no other library
// is loaded, so it can be read inside the proxy's attach.
class PeFile {
 public:
  explicit PeFile(const std::wstring& path) {
    file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      return;
    }
    LARGE_INTEGER length = {};
    GetFileSizeEx(file, &length);
    size = static_cast<std::size_t>(length.QuadPart);
    mapping = size > 0 ? CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr) : nullptr;
    view =
        mapping != nullptr ? static_cast<const std::uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) : nullptr;
    if (view == nullptr) error = size > 0 ? GetLastError() : ERROR_BAD_EXE_FORMAT;
    const auto* dos = At<IMAGE_DOS_HEADER>(0);
    nt = dos != nullptr && dos->e_magic == IMAGE_DOS_SIGNATURE ? At<IMAGE_NT_HEADERS64>(dos->e_lfanew) : nullptr;
    if (nt != nullptr && (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != 0x20b)) nt = nullptr;
    if (view != nullptr && nt == nullptr) error = ERROR_BAD_EXE_FORMAT;
  }
  PeFile(const PeFile&) = delete;
  PeFile& operator=(const PeFile&) = delete;
  ~PeFile() {
    if (view != nullptr) UnmapViewOfFile(view);
    if (mapping != nullptr) CloseHandle(mapping);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }

  DWORD Error() const { return nt != nullptr ? 0 : error; }
  HANDLE Handle() const { return file; }

  bool HasSection(const char* name) const {
    const auto* sections = nt != nullptr ? IMAGE_FIRST_SECTION(nt) : nullptr;
    for (WORD i = 0; sections != nullptr && i < nt->FileHeader.NumberOfSections; ++i)
      if (std::strncmp(reinterpret_cast<const char*>(sections[i].Name), name, IMAGE_SIZEOF_SHORT_NAME) == 0)
        return true;
    return false;
  }

  bool HasExport(const char* name) const {
    const IMAGE_DATA_DIRECTORY* d = Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    const auto* exports = d != nullptr ? AtRva<IMAGE_EXPORT_DIRECTORY>(d->VirtualAddress) : nullptr;
    if (exports == nullptr) return false;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
      const auto* nameRva = AtRva<DWORD>(exports->AddressOfNames + i * sizeof(DWORD));
      const char* text = nameRva != nullptr ? AtRva<char>(*nameRva, std::strlen(name) + 1) : nullptr;
      if (text != nullptr && std::memcmp(text, name, std::strlen(name) + 1) == 0) return true;
    }
    return false;
  }

  // The CodeView record as the host's version command shows it: signature in
  // hex, then the age.
  std::string BuildId() const {
    const IMAGE_DATA_DIRECTORY* d = Directory(IMAGE_DIRECTORY_ENTRY_DEBUG);
    for (DWORD i = 0; d != nullptr && i < d->Size / sizeof(IMAGE_DEBUG_DIRECTORY); ++i) {
      const auto* entry = AtRva<IMAGE_DEBUG_DIRECTORY>(d->VirtualAddress + i * sizeof(IMAGE_DEBUG_DIRECTORY));
      if (entry == nullptr || entry->Type != IMAGE_DEBUG_TYPE_CODEVIEW || entry->SizeOfData < 24) continue;
      const auto* record = At<std::uint8_t>(entry->PointerToRawData, 24);
      if (record == nullptr || std::memcmp(record, "RSDS", 4) != 0) continue;
      std::string id;
      AppendHex(id, record + 4, 16);
      return id.substr(1, 32) + " age " + std::to_string(Read<DWORD>(record + 20));
    }
    return "";
  }

  std::string Version(bool product) const {
    const IMAGE_DATA_DIRECTORY* d = Directory(IMAGE_DIRECTORY_ENTRY_RESOURCE);
    if (d == nullptr) return "";
    // Type 16 (version), name 1, its first language.
    bool leaf = false;
    DWORD at = ResourceEntry(d->VirtualAddress, d->VirtualAddress, 16, &leaf);
    at = at != 0 && !leaf ? ResourceEntry(d->VirtualAddress, at, 1, &leaf) : 0;
    at = at != 0 && !leaf ? ResourceEntry(d->VirtualAddress, at, ~0u, &leaf) : 0;
    const auto* data = at != 0 && leaf ? AtRva<IMAGE_RESOURCE_DATA_ENTRY>(at) : nullptr;
    const auto* block = data != nullptr ? AtRva<std::uint8_t>(data->OffsetToData, data->Size) : nullptr;
    const DWORD blockSize = data != nullptr ? data->Size : 0;
    for (DWORD i = 0; block != nullptr && i + sizeof(VS_FIXEDFILEINFO) <= blockSize; i += 4) {
      const auto fixed = Read<VS_FIXEDFILEINFO>(block + i);
      if (fixed.dwSignature != 0xFEEF04BD) continue;
      const DWORD ms = product ? fixed.dwProductVersionMS : fixed.dwFileVersionMS;
      const DWORD ls = product ? fixed.dwProductVersionLS : fixed.dwFileVersionLS;
      return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." + std::to_string(HIWORD(ls)) + "." +
             std::to_string(LOWORD(ls));
    }
    return "";
  }

 private:
  template <typename T>
  const T* At(std::size_t offset, std::size_t length = sizeof(T)) const {
    return view != nullptr && offset <= size && length <= size - offset ? reinterpret_cast<const T*>(view + offset)
                                                                        : nullptr;
  }
  template <typename T>
  const T* AtRva(DWORD rva, std::size_t length = sizeof(T)) const {
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& s = sections[i];
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < s.SizeOfRawData)
        return At<T>(s.PointerToRawData + (rva - s.VirtualAddress), length);
    }
    return nullptr;
  }
  const IMAGE_DATA_DIRECTORY* Directory(int which) const {
    if (nt == nullptr || static_cast<DWORD>(which) >= nt->OptionalHeader.NumberOfRvaAndSizes) return nullptr;
    const IMAGE_DATA_DIRECTORY* d = &nt->OptionalHeader.DataDirectory[which];
    return d->VirtualAddress != 0 ? d : nullptr;
  }
  // The entry `id` (~0u: the first) of the resource directory at RVA `dir`:
  // the RVA of what it leads to, 0 for none; `leaf` says whether that is data.
  DWORD ResourceEntry(DWORD root, DWORD dir, DWORD id, bool* leaf) const {
    const auto* directory = AtRva<IMAGE_RESOURCE_DIRECTORY>(dir);
    if (directory == nullptr) return 0;
    const DWORD count = directory->NumberOfNamedEntries + directory->NumberOfIdEntries;
    const auto* entries =
        AtRva<IMAGE_RESOURCE_DIRECTORY_ENTRY>(dir + sizeof *directory, count * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY));
    for (DWORD i = 0; entries != nullptr && i < count; ++i) {
      if (id != ~0u && (entries[i].NameIsString || entries[i].Id != id)) continue;
      *leaf = (entries[i].OffsetToData & 0x80000000) == 0;
      return root + (entries[i].OffsetToData & 0x7FFFFFFF);
    }
    return 0;
  }

  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE mapping = nullptr;
  const std::uint8_t* view = nullptr;
  std::size_t size = 0;
  const IMAGE_NT_HEADERS64* nt = nullptr;
  DWORD error = 0;
};

// Whether two open files are one file, whatever paths named them.
bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x, y;
  return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

std::wstring OwnPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) return path.substr(0, n);
    path.assign(path.size() * 2, L'\0');
  }
}

// --- The trace file ----------------------------------------------------------

struct ProcessState {
  unsigned loads = 0;
  std::uint64_t seq = 0;
  LONGLONG firstLoadAt = 0;
  std::uintptr_t heldTarget = 0;
};

ProcessState ReadProcessState() {
  const std::wstring text = FromEnvironment(kStateVariable);
  unsigned long pid = 0, loads = 0;
  unsigned long long seq = 0;
  long long firstAt = 0;
  unsigned long long held = 0;
  if (std::swscanf(text.c_str(), L"%lu %lu %llu %lld %llx", &pid, &loads, &seq, &firstAt, &held) != 5 ||
      pid != GetCurrentProcessId())
    return {};
  return {static_cast<unsigned>(loads), seq, firstAt, static_cast<std::uintptr_t>(held)};
}

void WriteProcessState() {
  const std::wstring text = std::to_wstring(GetCurrentProcessId()) + L" " + std::to_wstring(load) + L" " +
                            std::to_wstring(lastSeq) + L" " + std::to_wstring(firstLoadAt.QuadPart);
  wchar_t held[24];
  std::swprintf(held, std::size(held), L" %llx",
                static_cast<unsigned long long>(
                    reinterpret_cast<std::uintptr_t>(targetModule != nullptr ? targetModule : staleTarget)));
  SetEnvironmentVariableW(kStateVariable, (text + held).c_str());
}

// A path past the classic limit opens through the long form.
std::wstring LongForm(const std::wstring& path) {
  if (path.size() < MAX_PATH || path.rfind(L"\\\\", 0) == 0) return path;
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring full(n, L'\0');
  if (n == 0 || GetFullPathNameW(path.c_str(), n, full.data(), nullptr) == 0) return path;
  full.resize(n - 1);
  return L"\\\\?\\" + full;
}

// The process's own file: {pid} replaced, and a folder given a name of the
// program and the process.
std::wstring TraceFileOfProcess(std::wstring setting) {
  const std::wstring pid = std::to_wstring(GetCurrentProcessId());
  for (std::size_t at; (at = setting.find(kPidPlaceholder)) != std::wstring::npos;)
    setting.replace(at, std::size(kPidPlaceholder) - 1, pid);
  const DWORD attributes = GetFileAttributesW(LongForm(setting).c_str());
  const bool folder = setting.back() == L'\\' || setting.back() == L'/' ||
                      (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  if (!folder) return setting;
  std::wstring exe(MAX_PATH, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
  exe.resize(n < exe.size() ? n : 0);
  const std::size_t slash = exe.find_last_of(L"\\/");
  std::wstring stem = exe.substr(slash == std::wstring::npos ? 0 : slash + 1);
  if (const std::size_t dot = stem.rfind(L'.'); dot != std::wstring::npos) stem.resize(dot);
  if (stem.empty()) stem = L"process";
  if (setting.back() != L'\\' && setting.back() != L'/') setting += L'\\';
  return setting + L"dezariz-trace-" + stem + L"-" + pid + L".jsonl";
}

// Where the file ends in whole lines: a previous load cut off mid-line (its
// host crashed in a write) leaves a partial line, which a line appended to it
// would make garbage.
std::uint64_t WholeLinesEnd(HANDLE file) {
  LARGE_INTEGER length = {};
  if (!GetFileSizeEx(file, &length)) return 0;
  std::uint64_t end = static_cast<std::uint64_t>(length.QuadPart);
  char chunk[4096];
  while (end > 0) {
    const std::uint64_t from = end > sizeof chunk ? end - sizeof chunk : 0;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(from);
    DWORD got = 0;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
        !ReadFile(file, chunk, static_cast<DWORD>(end - from), &got, nullptr) || got != end - from)
      return 0;
    for (DWORD i = got; i > 0; --i)
      if (chunk[i - 1] == '\n') return from + i;
    end = from;
  }
  return 0;
}

void AppendOptionalText(std::string& line, const std::string& utf8) {
  if (utf8.empty())
    line += "null";
  else
    AppendQuoted(line, utf8);
}

std::string LoadHeader(const std::wstring& target, const PeFile& image) {
  std::string line = "{\"format\":\"" + std::string(kTraceFormat2) + "\",\"load\":" + std::to_string(load) +
                     ",\"process_id\":" + std::to_string(GetCurrentProcessId()) +
                     ",\"ansi_code_page\":" + std::to_string(GetACP()) +
                     ",\"proxy_version\":\"" DEZARIZ_VERSION_STRING "\",\"target\":";
  AppendQuoted(line, Utf8(target));
  line += ",\"target_file_version\":";
  AppendOptionalText(line, image.Version(false));
  line += ",\"target_product_version\":";
  AppendOptionalText(line, image.Version(true));
  line += ",\"target_build_id\":";
  AppendOptionalText(line, image.BuildId());
  line += "}\n";
  return line;
}

// Opens the process's trace and writes this load's header. False refuses the
// load (the file cannot be made at all); a file another process holds only
// leaves this one untraced.
bool OpenTrace(const std::wstring& setting, const PeFile& image) {
  tracePath = TraceFileOfProcess(setting);
  // The first load of a process starts its file anew; later loads append.
  traceFile = CreateFileW(LongForm(tracePath).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          load == 1 ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (traceFile == INVALID_HANDLE_VALUE) {
    traceFile = nullptr;
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) {
      Say(L"tracing off: " + tracePath + L" is held by another process; put " + kPidPlaceholder + L" in " +
          kFileVariable + L" or name a folder, for a file per process");
      return true;
    }
    return Refuse(L"cannot write the trace " + tracePath + L" " + ErrorText(error));
  }
  fileEnd = load == 1 ? 0 : WholeLinesEnd(traceFile);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(fileEnd);
  SetFilePointerEx(traceFile, end, nullptr, FILE_BEGIN);
  SetEndOfFile(traceFile);
  tracing.store(true, std::memory_order_relaxed);
  WriteLine(LoadHeader(targetPath, image));
  return true;
}

// --- Load and unload ---------------------------------------------------------

// Loaded on the first call, not in the attach: the loader lock is not held
// across the target's own attach. The reference is never given back from the
// detach, as a module's own libraries are not freed there; the next load's
// first call gives it back instead.
OupmFunctionPtr LoadTargetOnce() {
  if (staleTarget != nullptr) {
    FreeLibrary(staleTarget);
    staleTarget = nullptr;
  }
  HMODULE module = LoadLibraryExW(targetPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD error = GetLastError();
  targetModule = module;
  const OupmFunctionPtr found =
      module != nullptr ? OUPM_FUNCTION_FROM_PROC(GetProcAddress(module, OUPM_EXPORT_NAME)) : nullptr;
  if (found == nullptr) {
    if (!targetFailureSaid.test_and_set())
      Say(L"cannot serve: loading " + targetPath + L" failed " + ErrorText(module == nullptr ? error : 127) +
          L"; every call answers 0 and writes nothing");
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  const auto* image = reinterpret_cast<const std::uint8_t*>(module);
  const auto start = reinterpret_cast<std::uintptr_t>(image);
  targetStart.store(start, std::memory_order_relaxed);
  targetEnd.store(start + reinterpret_cast<const IMAGE_NT_HEADERS64*>(
                              image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew)
                              ->OptionalHeader.SizeOfImage,
                  std::memory_order_relaxed);
  target.store(found, std::memory_order_release);
  if (!tracing.load(std::memory_order_relaxed)) forward.store(found, std::memory_order_release);
  return found;
}

// Threads that race to the first call load the target once between them.
OupmFunctionPtr LoadTarget() {
  AcquireSRWLockExclusive(&loadLock);
  OupmFunctionPtr found = target.load(std::memory_order_acquire);
  if (found == nullptr) found = LoadTargetOnce();
  ReleaseSRWLockExclusive(&loadLock);
  if (found == nullptr) SetLastError(ERROR_DLL_INIT_FAILED);
  return found;
}

// Everything that can be known without running the target's code is checked
// here, so that a target that cannot serve refuses the load.
bool Attach() {
  targetPath = Setting(kTargetVariable);
  if (targetPath.empty())
    return Refuse(std::wstring(kTargetVariable) + L" is set neither in the environment nor in the registry");
  if (targetPath.size() > kLongestTargetPath)
    return Refuse(std::wstring(kTargetVariable) + L" is " + std::to_wstring(targetPath.size()) +
                  L" characters long; the loader takes at most " + std::to_wstring(kLongestTargetPath));
  const PeFile image(targetPath);
  if (image.Error() != 0) return Refuse(L"cannot load " + targetPath + L" " + ErrorText(image.Error()));
  // Itself as its own target would call itself for ever.
  {
    const PeFile own(OwnPath());
    if (own.Error() == 0 && SameFile(own.Handle(), image.Handle()))
      return Refuse(targetPath + L" is this proxy, not the module");
  }
  if (image.HasSection(kProxySection)) return Refuse(targetPath + L" is a tracing proxy, not the module");
  if (!image.HasExport(OUPM_EXPORT_NAME)) return Refuse(targetPath + L" has no " OUPM_EXPORT_NAME L" export");

  const ProcessState state = ReadProcessState();
  load = state.loads + 1;
  lastSeq = state.seq;
  staleTarget = reinterpret_cast<HMODULE>(state.heldTarget);
  QueryPerformanceFrequency(&ticksPerSecond);
  if (state.loads == 0)
    QueryPerformanceCounter(&firstLoadAt);
  else
    firstLoadAt.QuadPart = state.firstLoadAt;
  const std::wstring setting = Setting(kFileVariable);
  if (!setting.empty() && !OpenTrace(setting, image)) return false;
  WriteProcessState();
  return true;
}

void Detach() {
  AcquireSRWLockExclusive(&lineLock);
  StopTracing();
  if (traceFile != nullptr) CloseHandle(traceFile);
  traceFile = nullptr;
  WriteProcessState();
  ReleaseSRWLockExclusive(&lineLock);
}

// The first call and every traced one; kept out of line, so the export's
// straight path saves no registers.
__attribute__((noinline)) std::intptr_t SlowCall(std::int32_t request, std::uint32_t modelId, std::intptr_t in,
                                                 void* out) {
  OupmFunctionPtr call = target.load(std::memory_order_acquire);
  if (call == nullptr) call = LoadTarget();
  if (tracing.load(std::memory_order_relaxed)) return TracedCall(call, request, modelId, in, out);
  return call != nullptr ? call(request, modelId, in, out) : 0;
}

constinit bool attached = false;

}  // namespace

extern "C" std::intptr_t OupmFunction(std::int32_t request, std::uint32_t modelId, std::intptr_t in, void* out) {
  if (const OupmFunctionPtr call = forward.load(std::memory_order_acquire)) return call(request, modelId, in, out);
  return SlowCall(request, modelId, in, out);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    self = instance;
    DisableThreadLibraryCalls(instance);
    attached = Attach();
    return attached;
  }
  if (reason == DLL_PROCESS_DETACH && attached) {
    attached = false;
    Detach();
  }
  return TRUE;
}
