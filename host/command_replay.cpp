// replay: re-issues every call of a trace the tracing proxy wrote, in order,
// against a module, and reports each answer that differs from the recorded one.
// The trace is read a line at a time, so its length costs no memory; only the
// calls that began and have not ended yet (one per thread) are held.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/canary.h"
#include "host/command.h"
#include "host/json.h"
#include "host/text.h"
#include "host/trace_reader.h"
#include "tools/trace_proxy/trace_shapes.h"

namespace host {
namespace {

namespace trace = ::dezariz::trace;
using trace::AnswerKind;
using trace::InKind;

// Both stay apart from kExitOk, so a caller can tell a module that answers differently from a
// trace that could not be opened or read.
constexpr int kExitDifferent = 1;
constexpr int kExitUnreadable = 2;
// Reissue copies call.before into a buffer of this size, so it must be no smaller than the widest
// answer a trace may hold. The room beyond the recorded width is there to catch writes by requests
// that should write nothing.
constexpr std::size_t kOutSize = 4096;

// A format 1 line fills a Call in one go. In format 2 the begin line fills the question and the
// Call waits in TraceReading::open until the end line with the same seq adds the answer.
struct Call {
  std::size_t line = 0;  // the call's line; in format 2 its begin line
  std::uint64_t seq = 0;
  std::int32_t request = 0;
  std::uint32_t model = 0;
  // Its form follows the request's InKind and is checked by InFits, so later code reads it by that
  // kind without testing the types again.
  Json in;
  // True exactly when ShapeOf knows the request; the readers reject a line whose out fields say
  // otherwise.
  bool hasOut = false;
  bool outUnreadable = false;  // the proxy could not read the host's out
  bool notServed = false;      // the proxy had no target to forward to
  // The two have equal widths once CheckWidth has passed. Both stay empty for a request without a
  // shape, and when the out was unreadable.
  std::vector<std::uint8_t> before, after;
  Json pointsTo;  // null when the trace has none
  // An integer for most answers. For a kMultiSz answer it is null or an object with out_offset,
  // since the address itself means nothing in another run.
  Json returned;
};

// The first call only measures and the second converts. The length is passed explicitly, so no
// terminating null is counted: the two bytes of "é" give one wide character. Empty input makes the
// first call return 0 and yields an empty string.
std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

bool IsTextOrNull(const Json& v) { return v.is_null() || v.is_string() || IsUnreadable(v); }

// What `in` must look like for the request, as the proxy writes it.
bool InFits(InKind shape, const Json& in) {
  // Only kinds whose in is a pointer can be unreadable. A code is the argument itself and kNone
  // has nothing to read, so the marker is refused for those two.
  if (shape != InKind::kNone && shape != InKind::kCode && IsUnreadable(in)) return true;
  switch (shape) {
    case InKind::kNone:
      return in.is_null();
    case InKind::kCode:
      // The range covers both ways of writing a 32-bit code, signed and unsigned: -1 and
      // 4294967295 both pass, 4294967296 does not.
      return in.is_number_integer() && in.get<long long>() >= INT32_MIN && in.get<long long>() <= UINT32_MAX;
    case InKind::kText:
      return IsTextOrNull(in);
    case InKind::kTextPair:
      return in.is_null() || (in.is_array() && in.size() == 2 && IsTextOrNull(in[0]) && IsTextOrNull(in[1]));
    case InKind::kAutoConfig:
      return in.is_null() ||
             (in.is_object() && in.contains("size") && in["size"].is_number_unsigned() &&
              in["size"].get<unsigned long long>() <= UINT32_MAX && in.contains("library_path") &&
              IsTextOrNull(in["library_path"]) && in.contains("printer_handle") && in["printer_handle"].is_boolean());
    case InKind::kCapacity:
      return in.is_null() || (in.is_number_unsigned() && in.get<unsigned long long>() <= UINT32_MAX);
    case InKind::kSettings:
      if (in.is_null()) return true;
      if (!in.is_array()) return false;
      // An empty entry cannot be rebuilt: in the null-separated list that Reissue makes, it would
      // look like the end of the list and hide the entries after it.
      for (const Json& s : in)
        if (!s.is_string() || s.get<std::string>().empty()) return false;
      return true;
  }
  return false;
}

// Whether `in` holds host memory the proxy could not read, other than 1003's
// path (which the module reads through a guarded copy, and replay rebuilds).
bool InHoldsUnreadable(const Json& in) {
  // Covers an unreadable in as a whole and one unreadable text of a pair. The 1003 record is an
  // object, not an array, so an unreadable library_path inside it does not count here and reaches
  // UnreadablePath instead.
  if (IsUnreadable(in)) return true;
  if (in.is_array())
    for (const Json& v : in)
      if (IsUnreadable(v)) return true;
  return false;
}

// out_before or out_after: hex, or unreadable.
std::optional<std::string> ReadOut(const Json& line, const char* key, std::vector<std::uint8_t>* bytes,
                                   bool* unreadable) {
  // The key must be known to exist, because indexing a const Json with a missing key is undefined.
  // As in the other readers here, nullopt means success and a string is the reason for refusal.
  const Json& v = line[key];
  if (IsUnreadable(v)) {
    *unreadable = true;
    bytes->clear();
    return std::nullopt;
  }
  if (!v.is_string() || !FromHex(v.get<std::string>(), bytes)) return std::string(key) + " is not lowercase hex";
  return std::nullopt;
}

// The answer's width for the call: exactly the request's in format 1; in
// format 2 at most that, since the proxy records only what the module
// touches (1002's size field alone, when it refuses the record).
std::optional<std::string> CheckWidth(const trace::RequestShape& shape, const Call& call, bool exact) {
  // An unreadable out left both byte vectors empty, so there is no width to judge.
  if (call.outUnreadable) return std::nullopt;
  if (call.before.size() != call.after.size()) return "out_before and out_after differ in width";
  // The width of a capacity request depends on the number the host passed in. A null or unreadable
  // capacity counts as 0.
  const std::uint32_t capacity =
      shape.in == InKind::kCapacity && call.in.is_number_unsigned() ? call.in.get<std::uint32_t>() : 0;
  const std::size_t width = trace::AnswerWidth(shape, capacity);
  // If AnswerWidth gives 16, format 1 accepts 16 bytes only, while format 2 also accepts 4 but not
  // 20.
  if (exact ? call.after.size() != width : call.after.size() > width)
    return "the answer is " + std::to_string(call.after.size()) + " bytes, request " + std::to_string(call.request) +
           " writes " + (exact ? "" : "at most ") + std::to_string(width);
  return std::nullopt;
}

// Runs before any field is indexed: the readers use line["..."] on a const Json, which is only
// defined for keys that are present.
std::optional<std::string> Require(const Json& line, std::initializer_list<const char*> keys) {
  if (!line.is_object()) return "not a JSON object";
  for (const char* key : keys)
    if (!line.contains(key)) return std::string("no \"") + key + "\"";
  return std::nullopt;
}

std::optional<std::string> ReadSeq(const Json& line, std::uint64_t* seq) {
  // Zero is refused because lastSeq starts at 0, meaning that no call has been read yet.
  if (!line["seq"].is_number_unsigned() || line["seq"].get<std::uint64_t>() == 0) return "seq is not a number from 1";
  *seq = line["seq"].get<std::uint64_t>();
  return std::nullopt;
}

// The fields of a call that a format 1 line and a format 2 begin line share.
std::optional<std::string> ReadQuestion(const Json& line, Call* call) {
  // The request is stored before in is looked at, since its shape decides what in may be. The
  // caller must already have checked that the keys are present.
  if (auto e = ReadSeq(line, &call->seq)) return e;
  if (!line["request"].is_number_integer() || line["request"].get<long long>() < INT32_MIN ||
      line["request"].get<long long>() > INT32_MAX)
    return "request is not a 32-bit code";
  if (!line["model_id"].is_number_unsigned() || line["model_id"].get<unsigned long long>() > UINT32_MAX)
    return "model_id is not a 32-bit number";
  call->request = static_cast<std::int32_t>(line["request"].get<long long>());
  call->model = static_cast<std::uint32_t>(line["model_id"].get<unsigned long long>());
  const trace::RequestShape* shape = trace::ShapeOf(call->request);
  call->in = line["in"];
  // A request without a shape is held to kNone, so its in must be null. Reissue relies on that
  // when it passes 0 for such a request.
  if (!InFits(shape != nullptr ? shape->in : InKind::kNone, call->in))
    return "in does not fit request " + std::to_string(call->request);
  return std::nullopt;
}

// The fields of a call that a format 1 line and a format 2 end line share.
std::optional<std::string> ReadAnswer(const Json& line, Call* call) {
  // Needs call->request to be set already: in format 2 it comes from the begin line, as the end
  // line does not have to repeat it.
  const trace::RequestShape* shape = trace::ShapeOf(call->request);
  call->pointsTo = line.contains("points_to") ? line["points_to"] : Json(nullptr);
  if (!call->pointsTo.is_null() && !call->pointsTo.is_object()) return "points_to is not an object";
  // A missing points_to, a null and an empty object all become null, which is also what
  // Replayed::pointsTo holds when no pointer was followed. Otherwise {} against null would be
  // reported as a difference.
  if (call->pointsTo.is_object() && call->pointsTo.empty()) call->pointsTo = nullptr;
  call->returned = line["returned"];
  const Json& r = call->returned;
  // A kMultiSz answer is a pointer into out, so it is recorded as null or an offset. Every other
  // answer, including that of a request without a shape, must be an integer.
  if (shape != nullptr && shape->answer == AnswerKind::kMultiSz
          ? !(r.is_null() || (r.is_object() && r.contains("out_offset") && r["out_offset"].is_number_integer()))
          : !r.is_number_integer())
    return "returned does not fit request " + std::to_string(call->request);
  return std::nullopt;
}

std::optional<std::string> ReadCall1(const Json& line, Call* call) {
  if (auto e = Require(line, {"seq", "thread", "time_us", "request", "model_id", "in", "returned"})) return e;
  if (auto e = ReadQuestion(line, call)) return e;
  const trace::RequestShape* shape = trace::ShapeOf(call->request);
  call->hasOut = line.contains("out_before") || line.contains("out_after");
  // A known request must carry the out fields and an unknown one must not. The check also
  // guarantees that shape is not null where CheckWidth dereferences it below.
  if (call->hasOut != (shape != nullptr))
    return "request " + std::to_string(call->request) +
           (call->hasOut ? " writes nothing" : " needs out_before and out_after");
  if (call->hasOut) {
    if (!line.contains("out_before") || !line.contains("out_after")) return "out_before and out_after go together";
    bool unreadable = false;
    if (auto e = ReadOut(line, "out_before", &call->before, &unreadable)) return e;
    if (auto e = ReadOut(line, "out_after", &call->after, &unreadable)) return e;
    if (unreadable) return "out is unreadable, which format 1 does not record";
    if (auto e = CheckWidth(*shape, *call, /*exact=*/true)) return e;
  }
  return ReadAnswer(line, call);
}

std::optional<std::string> ReadBegin(const Json& line, Call* call) {
  if (auto e = Require(line, {"seq", "phase", "load", "thread", "start_us", "request", "model_id", "in"})) return e;
  if (auto e = ReadQuestion(line, call)) return e;
  const trace::RequestShape* shape = trace::ShapeOf(call->request);
  call->hasOut = line.contains("out_before");
  if (call->hasOut != (shape != nullptr))
    return "request " + std::to_string(call->request) + (call->hasOut ? " writes nothing" : " needs out_before");
  // An unreadable out is accepted here and remembered in the call; ReadEnd then demands the same
  // of out_after, and WhySkipped later leaves the call out.
  if (call->hasOut) return ReadOut(line, "out_before", &call->before, &call->outUnreadable);
  return std::nullopt;
}

// The call is the open one its begin line filled, so the end line is checked against the request
// and out recorded there.
std::optional<std::string> ReadEnd(const Json& line, Call* call) {
  if (auto e = Require(line, {"seq", "phase", "thread", "end_us", "returned"})) return e;
  const trace::RequestShape* shape = trace::ShapeOf(call->request);
  if (line.contains("out_after") != call->hasOut)
    return "request " + std::to_string(call->request) + (call->hasOut ? " needs out_after" : " writes nothing");
  if (call->hasOut) {
    bool unreadable = false;
    if (auto e = ReadOut(line, "out_after", &call->after, &unreadable)) return e;
    // The width check skips unreadable outs, so a line pair where only one side was readable has
    // to be refused before it.
    if (unreadable != call->outUnreadable) return "out_after and out_before differ in being readable";
    if (auto e = CheckWidth(*shape, *call, /*exact=*/false)) return e;
  }
  // Compared with true instead of read as a boolean, so an absent, false or non-boolean not_served
  // means that the call was served.
  call->notServed = line.contains("not_served") && line["not_served"] == true;
  return ReadAnswer(line, call);
}

// The trace as it is read: its format, where its seq and loads have got to,
// the calls that began and have not ended, and what it warns about.
struct TraceReading {
  std::string shownPath;
  std::string moduleBuildId;
  // Stays 0 until a header has been accepted, then is 1 or 2 for the rest of the trace.
  int format = 0;
  std::size_t number = 0;  // lines read
  std::uint64_t lastSeq = 0;
  // No real process id is -1, so the first header always counts as a new process.
  long long lastLoad = 0, processId = -1;
  // Keyed by seq, which ties an end line to its begin line and makes Abandon report the calls in
  // the order they began.
  std::map<std::uint64_t, Call> open;
  std::vector<std::string> warnings;
  std::vector<Call> neverReturned;

  void Warn(const std::string& what) { warnings.push_back(shownPath + ":" + std::to_string(number) + ": " + what); }
  // The calls still open cannot end any more: the load or the trace is over.
  void Abandon() {
    for (auto& [seq, call] : open) {
      warnings.push_back(shownPath + ":" + std::to_string(call.line) + ": seq " + std::to_string(seq) + " (request " +
                         std::to_string(call.request) + ") began and never returned");
      neverReturned.push_back(std::move(call));
    }
    open.clear();
  }
};

std::string FormatName(int format) { return format == 1 ? trace::kTraceFormat1 : trace::kTraceFormat2; }

std::optional<std::string> ReadHeader(const Json& line, TraceReading* t) {
  // Yields 0 for any other value, which the next test refuses together with a header whose format
  // differs from the trace's first one.
  const int format = line["format"] == trace::kTraceFormat1 ? 1 : line["format"] == trace::kTraceFormat2 ? 2 : 0;
  if (format == 0 || (t->format != 0 && format != t->format))
    return std::string("not a trace: the first line names no format \"") + trace::kTraceFormat1 + "\" or \"" +
           trace::kTraceFormat2 + "\"";
  // A format 1 trace holds one header, so only format 2 can bring several loads and with them a
  // reload of the module.
  if (t->format == 1) return "a second header in a format 1 trace";
  if (format == 2) {
    if (!line.contains("load") || !line["load"].is_number_unsigned() || line["load"].get<long long>() < 1 ||
        !line.contains("process_id") || !line["process_id"].is_number_unsigned())
      return "the header has no load from 1 or no process_id";
    const long long loadNumber = line["load"].get<long long>(), pid = line["process_id"].get<long long>();
    t->Abandon();  // a load's calls all end before the next load begins
    // Numbering runs on over the loads of one process: after load 1 ends at seq 40, load 2 goes on
    // at 41. Another process id, or a load number that does not rise, means a new process, so both
    // counters restart and its first seq may be 1 again. The first header takes this path too,
    // without a warning.
    if (pid != t->processId || loadNumber <= t->lastLoad) {
      if (t->format != 0) t->Warn("a new process's trace (process " + std::to_string(pid) + "), seq starts again");
      t->lastSeq = 0;
      t->lastLoad = 0;
    }
    // After a restart lastLoad is 0, so a trace that opens with load 3 warns that load 3 follows
    // load 0.
    if (loadNumber != t->lastLoad + 1)
      t->Warn("load " + std::to_string(loadNumber) + " follows load " + std::to_string(t->lastLoad) +
              ": the header of a load is missing");
    t->lastLoad = loadNumber;
    t->processId = pid;
  }
  t->format = format;
  const Json id = line.contains("target_build_id") ? line["target_build_id"] : Json(nullptr);
  const std::string recorded = id.is_string() ? id.get<std::string>() : "";
  // A different build is only warned about, since comparing another build with the recorded one is
  // a normal use. A trace without an id counts as an empty one and matches a module that has none.
  if (recorded != t->moduleBuildId)
    t->Warn("recorded against build id " + (recorded.empty() ? std::string("none") : recorded) + ", replayed against " +
            (t->moduleBuildId.empty() ? std::string("none") : t->moduleBuildId));
  return std::nullopt;
}

// The caller must have refused a seq at or below lastSeq first, or lastSeq would move backwards
// here. A gap is only a warning: seq 7 after 4 reports 2 calls missing, and reading goes on.
void CheckSeq(std::uint64_t seq, TraceReading* t) {
  if (seq > t->lastSeq + 1)
    t->Warn("seq " + std::to_string(seq) + " follows " + std::to_string(t->lastSeq) + ": " +
            std::to_string(seq - t->lastSeq - 1) + (seq - t->lastSeq - 1 == 1 ? " call" : " calls") + " missing");
  t->lastSeq = seq;
}

// One whole line: a call that is ready to replay goes into `ready`.
std::optional<std::string> ReadLine(const Json& line, TraceReading* t, std::optional<Call>* ready) {
  // Headers are told apart by their format key alone and are handled first, since they carry
  // neither a seq nor a phase. They leave ready empty.
  if (line.is_object() && line.contains("format")) return ReadHeader(line, t);
  if (t->format == 0)
    return std::string("not a trace: the first line names no format \"") + trace::kTraceFormat1 + "\" or \"" +
           trace::kTraceFormat2 + "\"";
  Call call;
  call.line = t->number;
  if (t->format == 1) {
    if (auto e = ReadCall1(line, &call)) return e;
    if (call.seq <= t->lastSeq) return "seq " + std::to_string(call.seq) + " after " + std::to_string(t->lastSeq);
    CheckSeq(call.seq, t);
    *ready = std::move(call);
    return std::nullopt;
  }
  if (auto e = Require(line, {"seq", "phase"})) return e;
  if (line["phase"] == "begin") {
    if (auto e = ReadBegin(line, &call)) return e;
    // Only begin lines have to rise in seq. End lines may come in any order, as calls on several
    // threads overlap. A second begin with the same seq is refused here, so emplace below always
    // finds its key free.
    if (call.seq <= t->lastSeq) return "seq " + std::to_string(call.seq) + " after " + std::to_string(t->lastSeq);
    CheckSeq(call.seq, t);
    t->open.emplace(call.seq, std::move(call));
    return std::nullopt;
  }
  if (line["phase"] != "end") return "phase is neither \"begin\" nor \"end\"";
  std::uint64_t seq = 0;
  if (auto e = ReadSeq(line, &seq)) return e;
  const auto begun = t->open.find(seq);
  // A missing begin line is a warning, not an error, because the question it held is all that is
  // lost. The end line is passed over without checking its other fields.
  if (begun == t->open.end()) {
    t->Warn("seq " + std::to_string(seq) + " ends, but its begin line is missing; not replayed");
    return std::nullopt;
  }
  if (auto e = ReadEnd(line, &begun->second)) return e;
  *ready = std::move(begun->second);
  t->open.erase(begun);
  return std::nullopt;
}

// The given flags keep an option that was passed apart from one left out, which the strings alone
// cannot do when a value is empty.
struct Options {
  std::wstring modulePath, library, description;
  bool libraryGiven = false, descriptionGiven = false;
  std::optional<std::string> latched;  // the trace's 1003 path that the module latched
};

// One replayed call: the module's answer, in the trace's terms.
struct Replayed {
  std::vector<std::uint8_t> after;
  Json pointsTo;
  Json returned;
};

std::string ModuleString(const Json& text) { return ToModule(Wide(text.get<std::string>())); }

// The skip's reason, or empty when the call can be replayed.
std::string WhySkipped(const Call& call, const Options& o) {
  // The order matters: in is known to be a well-formed 1003 record only after the unreadable and
  // null cases are gone, and only then may printer_handle be read. A 1003 call with a null in
  // needs no option library and is replayed without the options.
  if (call.notServed) return "the proxy had no module to forward it to";
  if (call.outUnreadable || InHoldsUnreadable(call.in)) return "the host passed memory the proxy could not read";
  if (call.request != OUPM_REQ_AUTO_CONFIGURE || call.in.is_null()) return "";
  if (call.in["printer_handle"].get<bool>()) return "1003 read the host's printer, which is not here";
  if (!o.libraryGiven || !o.descriptionGiven)
    return "1003 depends on the option library and the printer: replayed only with --library and --description";
  return "";
}

// A page that may be read, followed by one that may not: what the host's
// unreadable path was is rebuilt against it.
const char* UnreadablePath(const Json& reason) {
  // Built once, on the first call, and kept until the process ends. It holds the address of the
  // boundary between the two pages, not the start of the allocation.
  static char* pages = [] {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    auto* at =
        static_cast<char*>(VirtualAlloc(nullptr, 2 * system.dwPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old = 0;
    VirtualProtect(at + system.dwPageSize, system.dwPageSize, PAGE_NOACCESS, &old);
    // The readable page is filled with a character other than null, so a string starting near its
    // end has no terminator before the forbidden page.
    std::memset(at, 'x', system.dwPageSize);
    return at + system.dwPageSize;
  }();
  // For "no access" the first byte already faults. For any other reason the module can read 16
  // bytes of 'x' and faults on the 17th, like a string that runs off the end of readable memory.
  return reason["unreadable"] == "no access" ? pages : pages - 16;
}

// Whether the module has an option source for the model, and so reads and
// latches 1003's path: request 1002 fills the record exactly then.
bool HasOptionSource(const LoadedModule& module, std::uint32_t model) {
  static std::map<std::uint32_t, bool> known;
  // Asks the module once per model and keeps the answer for the whole run, across reloads too, so
  // it is taken to depend on the model alone.
  if (const auto found = known.find(model); found != known.end()) return found->second;
  OupmOptionLibraryInfo info;
  client::FillWithCanary(&info, sizeof info);
  info.size = sizeof info;
  module.Call(OUPM_REQ_OPTION_LIBRARY_INFO, model, std::intptr_t{0}, &info);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&info);
  // The size field was set here before the call and therefore always differs from the filling.
  // Only a written length beyond that field shows that the module filled in the record.
  return known[model] = client::WrittenPrefix(bytes, sizeof info) > sizeof info.size;
}

// The recording module latched the first path it accepted; only that path
// stands for --library, every other (another letter case, one too long) is
// passed as recorded and refused again.
void NoteLatch(const LoadedModule& module, const Call& call, Options* o) {
  if (o->latched || call.request != OUPM_REQ_AUTO_CONFIGURE || !call.in.is_object()) return;
  const Json& path = call.in["library_path"];
  // A record of any other size is not taken as one whose path the module accepted, and neither is
  // a path that is null or unreadable.
  if (call.in["size"] != sizeof(OupmAutoConfigRequest) || !path.is_string()) return;
  const std::size_t length = ModuleString(path).size();
  // The length is counted in the module's own encoding, so 259 bytes pass and 260 do not.
  // HasOptionSource comes last because it may issue a request of its own to the module.
  if (length == 0 || length >= 260 || !HasOptionSource(module, call.model)) return;
  o->latched = path.get<std::string>();
}

Replayed Reissue(const LoadedModule& module, const Call& call, const Options& o) {
  static constexpr trace::RequestShape kUnrouted = {.code = 0,
                                                    .name = "",
                                                    .in = InKind::kNone,
                                                    .inLabel = "",
                                                    .inMeaning = "",
                                                    .width = 0,
                                                    .answer = AnswerKind::kNumber};
  const trace::RequestShape* found = trace::ShapeOf(call.request);
  // An unknown request gets an empty shape, so the code below can use shape freely. Where it
  // matters whether the request is known, found is tested instead.
  const trace::RequestShape& shape = found != nullptr ? *found : kUnrouted;
  // Everything in points at these, which live until the call returns.
  std::string text1, text2, recordedPath;
  const char* pair[2] = {};
  std::vector<char> multiSz;
  std::uint32_t capacity = 0;
  OupmAutoConfigRequest request = {};
  std::string library = ToModule(o.library), description = ToModule(o.description);
  OupmOptionPair room[OUPM_MAX_OPTION_PAIRS] = {};
  // Stays 0 when the recorded in is null, which passes a null pointer just as the host did.
  std::intptr_t in = 0;
  const Json& v = call.in;
  // A code is passed by value in the argument itself; for the other kinds in is the address of
  // something rebuilt below. InFits made sure that a code is never null.
  if (shape.in == InKind::kCode) {
    in = static_cast<std::intptr_t>(v.get<std::int64_t>());
  } else if (!v.is_null()) {
    switch (shape.in) {
      case InKind::kText:
        text1 = ModuleString(v);
        in = reinterpret_cast<std::intptr_t>(text1.c_str());
        break;
      case InKind::kTextPair:
        // A null half of the pair stays a null pointer, distinct from an empty string. Each text
        // has its own buffer, which must not change once its address is taken.
        if (!v[0].is_null()) text1 = ModuleString(v[0]), pair[0] = text1.c_str();
        if (!v[1].is_null()) text2 = ModuleString(v[1]), pair[1] = text2.c_str();
        in = reinterpret_cast<std::intptr_t>(pair);
        break;
      case InKind::kCapacity:
        capacity = v.get<std::uint32_t>();
        in = reinterpret_cast<std::intptr_t>(&capacity);
        break;
      case InKind::kSettings:
        // Joins the entries with a null after each and one more at the end: "a" and "bc" become a,
        // null, b, c, null, null. An empty list becomes a single null.
        for (const Json& s : v) {
          const std::string one = ModuleString(s);
          multiSz.insert(multiSz.end(), one.begin(), one.end());
          multiSz.push_back('\0');
        }
        multiSz.push_back('\0');
        in = reinterpret_cast<std::intptr_t>(multiSz.data());
        break;
      case InKind::kAutoConfig: {
        // The recorded size is passed on, even when it is not the size of this struct, so that the
        // module judges the same record as it did then.
        request.size = v["size"].get<std::uint32_t>();
        const Json& path = v["library_path"];
        // The latched path is the recording machine's library: --library
        // stands for it. Any other path is the host's own and refused as it was.
        if (path.is_null()) {
          request.libraryPath = nullptr;
        } else if (IsUnreadable(path)) {
          request.libraryPath = UnreadablePath(path);
        } else if (o.latched && path.get<std::string>() == *o.latched) {
          request.libraryPath = library.c_str();
        } else {
          recordedPath = ModuleString(path);
          request.libraryPath = recordedPath.c_str();
        }
        request.hostContext = description.data();
        in = reinterpret_cast<std::intptr_t>(&request);
        break;
      }
      default:
        break;
    }
  }
  alignas(16) std::uint8_t out[kOutSize];
  // The filling makes stray writes visible: whatever the recorded out_before does not cover keeps
  // the canary unless the module overwrites it.
  client::FillWithCanary(out, sizeof out);
  std::memcpy(out, call.before.data(), call.before.size());
  const trace::PointerSlots slots = found != nullptr ? trace::PointerSlotsOf(shape.answer) : trace::PointerSlots{};
  // The trace's zeroed pointer fields stand for the host's values: where the
  // module wrote null over one, it was not null before.
  for (std::uint32_t i = 0; i < slots.count; ++i) {
    const std::string key = std::to_string(slots.offsets[i]);
    // With the field left at the trace's zero, a null written by the module would change nothing
    // and the write would go unseen. The canary makes the field differ beforehand, so null again
    // shows up as an entry. The width test leaves out fields that a shorter recorded out does not
    // reach.
    if (call.pointsTo.is_object() && call.pointsTo.contains(key) && call.pointsTo[key].is_null() &&
        slots.offsets[i] + sizeof(void*) <= call.before.size())
      std::memset(out + slots.offsets[i], client::kCanary, sizeof(void*));
  }
  // The recorded pairs pointer was zeroed, so the module is given an array of this process to
  // fill. Its contents are read back from room after the call.
  if (shape.answer == AnswerKind::kAutoConfig) {
    OupmOptionPair* pairs = room;
    std::memcpy(out + offsetof(OupmAutoConfigResult, pairs), &pairs, sizeof pairs);
  }
  std::uint8_t rawBefore[trace::kWidestAnswer] = {};
  // Taken after the pointer fields were adjusted, so that the comparison after the call shows what
  // the module changed and not what was prepared here.
  std::memcpy(rawBefore, out, call.before.size());
  Replayed r;
  const std::intptr_t returned = module.Call(call.request, call.model, in, out);
  if (found == nullptr) {
    // Such a request has an empty before, so the whole buffer is canary and any written byte is
    // the module's own. A non-empty after then differs from the empty recorded one.
    const std::size_t written = client::WrittenPrefix(out, sizeof out);
    if (written != 0) r.after.assign(out, out + written);  // the trace says nothing is written
  } else {
    // Only the recorded width is compared, and pointer fields are zeroed as in the trace, because
    // their addresses differ from run to run. What they point to is compared through pointsTo.
    r.after.assign(out, out + call.after.size());
    for (std::uint32_t i = 0; i < slots.count; ++i)
      if (slots.offsets[i] + sizeof(void*) <= r.after.size()) std::memset(&r.after[slots.offsets[i]], 0, sizeof(void*));
  }
  // A narrower answer, such as a refused record in format 2, may not reach its pointer fields, so
  // nothing is followed for it.
  if (found != nullptr && call.after.size() == shape.width) {
    if (shape.answer == AnswerKind::kAutoConfig) {
      OupmAutoConfigResult result;
      std::memcpy(&result, out, sizeof result);
      // The count comes from the module and is held to 0 through 4 before it indexes room: -1
      // gives no pairs, 7 gives 4.
      const int count = result.pairCount < 0 ? 0 : result.pairCount > 4 ? 4 : result.pairCount;
      Json pairs = Json::array();
      for (int i = 0; i < count; ++i)
        pairs.push_back({room[i].keyword == nullptr ? Json(nullptr) : Json(FromModule(room[i].keyword)),
                         room[i].option == nullptr ? Json(nullptr) : Json(FromModule(room[i].option))});
      r.pointsTo = {{std::to_string(offsetof(OupmAutoConfigResult, pairs)), {{"pairs", pairs}}}};
    } else {
      const auto* image = reinterpret_cast<const std::uint8_t*>(module.handle());
      const auto imageStart = reinterpret_cast<std::uintptr_t>(image);
      // A loaded module's handle is its base address. The DOS header there leads to the NT
      // headers, whose SizeOfImage gives the end of the module's address range.
      const std::uintptr_t imageEnd =
          imageStart + reinterpret_cast<const IMAGE_NT_HEADERS64*>(
                           image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew)
                           ->OptionalHeader.SizeOfImage;
      for (std::uint32_t i = 0; i < slots.count; ++i) {
        const std::uint32_t at = slots.offsets[i];
        std::uintptr_t pointer = 0;
        std::memcpy(&pointer, out + at, sizeof pointer);
        // FollowPointer decides from whether the call changed the field and from where the pointer
        // lies relative to the module's image. A field it rejects gets no entry.
        if (!trace::FollowPointer(std::memcmp(rawBefore + at, out + at, sizeof pointer) != 0, pointer, imageStart,
                                  imageEnd))
          continue;
        // Indexing turns the null pointsTo into an object on the first entry. With no entry it
        // stays null, which matches what ReadAnswer makes of an empty points_to.
        Json& entry = r.pointsTo[std::to_string(at)];
        if (pointer == 0) {
          entry = nullptr;
        } else if (shape.answer == AnswerKind::kRuleTable) {
          const auto* rows = reinterpret_cast<const OupmTextFieldRule*>(pointer);
          // The table ends at a row whose key is 0. That row is part of the dump, so a table of 3
          // rows is compared as 4, including what the last one holds.
          std::size_t count = 0;
          while (rows[count].key != 0) ++count;
          entry = {{"rows", Hex(reinterpret_cast<const std::uint8_t*>(rows), (count + 1) * sizeof *rows)}};
        } else {
          entry = {{"text", FromModule(reinterpret_cast<const char*>(pointer))}};
        }
      }
    }
  }
  if (found != nullptr && shape.answer == AnswerKind::kMultiSz)
    r.returned = returned == 0 ? Json(nullptr) : Json{{"out_offset", returned - reinterpret_cast<std::intptr_t>(out)}};
  else
    r.returned = static_cast<std::int64_t>(returned);
  return r;
}

// Compared without regard to key order.
bool Same(const Json& a, const Json& b) { return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump()); }

std::string Shown(const Json& v) { return v.is_null() ? "null" : v.dump(); }

// What replaying the calls came to.
struct Tally {
  std::size_t calls = 0, same = 0, different = 0;
  Json differences = Json::array(), skipped = Json::array();
};

void ReplayOne(const LoadedModule& module, const Call& call, Options* o, Tally* tally) {
  ++tally->calls;
  // Comes before the skip test, since a 1003 call that is skipped here may still be the one whose
  // path the recording module latched. Later calls with that path must then get --library.
  NoteLatch(module, call, o);
  if (const std::string why = WhySkipped(call, *o); !why.empty()) {
    tally->skipped.push_back({{"seq", call.seq}, {"request", call.request}, {"reason", why}});
    return;
  }
  const Replayed r = Reissue(module, call, *o);
  const std::size_t before = tally->differences.size();
  const auto differ = [&](const char* what, const Json& recorded, const Json& now) {
    tally->differences.push_back(
        {{"seq", call.seq}, {"request", call.request}, {"what", what}, {"trace", recorded}, {"module", now}});
  };
  // A request without out fields has an empty after, so a mismatch there means that the module
  // wrote where the trace has nothing. It is reported as out_written against null.
  if (r.after != call.after)
    differ(call.hasOut ? "out_after" : "out_written",
           call.hasOut ? Json(Hex(call.after.data(), call.after.size())) : Json(nullptr),
           Hex(r.after.data(), r.after.size()));
  if (!Same(r.pointsTo, call.pointsTo)) differ("points_to", call.pointsTo, r.pointsTo);
  if (!Same(r.returned, call.returned)) differ("returned", call.returned, r.returned);
  (tally->differences.size() == before ? tally->same : tally->different) += 1;
}

// Reads the trace line by line and replays each call as soon as it is whole.
// A load after the first was a host's fresh load of the module: the module is
// loaded afresh for its calls too, so that it latches anew as it did then.
std::optional<TraceProblem> ReplayTrace(TraceLines& lines, LoadedModule& module, Options* o, TraceReading* t,
                                        Tally* tally) {
  std::string text;
  TraceProblem problem;
  bool loaded = false;
  // Next returns false both at the end of the trace and on a read problem; the reason in problem
  // tells the two apart after the loop.
  while (lines.Next(&text, &problem)) {
    ++t->number;
    const Json line = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (line.is_discarded()) return TraceProblem{t->number, "not a JSON value"};
    std::optional<Call> ready;
    std::optional<std::string> reason;
    try {
      reason = ReadLine(line, t, &ready);
    } catch (const nlohmann::json::exception&) {  // a field of the wrong type that the checks let by
      reason = "a field has the wrong type";
    }
    if (reason) return TraceProblem{t->number, *reason};
    if (line.contains("format")) {
      // The first header uses the module Replay has already loaded; each later one reloads it. The
      // path is copied first, so that the argument does not depend on the object being reloaded.
      if (loaded && !module.Load(std::wstring(module.path())))
        return TraceProblem{t->number,
                            "the module could not be loaded again for this load: " + WindowsError(module.error())};
      loaded = true;
      // A fresh load has latched no path yet, so the next accepted 1003 path of the trace becomes
      // the one that --library stands for.
      o->latched.reset();
    }
    if (ready) ReplayOne(module, *ready, o, tally);
  }
  if (!problem.reason.empty()) return problem;
  const bool cut = lines.cut();
  if (t->number == 0) return TraceProblem{1, cut ? "cut in its first line, not a trace" : "empty file, not a trace"};
  if (cut) {
    const std::size_t whole = t->number++;
    t->Warn("cut here, " + std::to_string(whole) + " whole lines read");
  }
  // No end line can follow now. Calls still open are warned about and then counted as skipped
  // below, along with those given up at earlier headers.
  t->Abandon();
  for (const Call& call : t->neverReturned) {
    ++tally->calls;
    tally->skipped.push_back({{"seq", call.seq},
                              {"request", call.request},
                              {"reason", "began and never returned: the host crashed or hung in it"}});
  }
  return std::nullopt;
}

int Replay(const CommandContext& context) {
  Options o;
  bool moduleGiven = false;
  std::vector<std::wstring> positional;
  std::string error;
  if (!ParseArguments("replay", context.args,
                      {{L"--module", &o.modulePath, &moduleGiven},
                       {L"--library", &o.library, &o.libraryGiven},
                       {L"--description", &o.description, &o.descriptionGiven}},
                      1, &positional, &error))
    return BadInput(error);
  // The option may stand before or after the command. With both given, neither takes precedence
  // and the command refuses to run.
  if (moduleGiven && context.moduleGiven)
    return BadInput("replay: --module given twice (before and after the command)");
  if (positional.empty()) return BadInput("replay needs a trace file (see replay --help)");
  const std::wstring tracePath = positional[0];
  TraceLines lines;
  TraceProblem problem;
  if (!lines.Open(tracePath, &problem)) {
    std::fprintf(stderr, "%s:%zu: %s\n", Utf8(tracePath).c_str(), problem.line, problem.reason.c_str());
    return kExitUnreadable;
  }
  // Held here alone, so that a reload runs the module's attach again.
  LoadedModule own;
  // ReplayTrace reloads the module through this same object, so its handle may change during the
  // run. The build id below is taken from the first load.
  LoadedModule* module = &own;
  const std::wstring modulePath = moduleGiven ? o.modulePath : context.modulePath;
  if (!own.Load(modulePath)) {
    if (own.exportMissing()) return Failed(Utf8(modulePath) + " has no " OUPM_EXPORT_NAME " export");
    return FailedWith("cannot load module " + Utf8(modulePath), own.error(), Utf8(modulePath));
  }

  TraceReading t;
  t.shownPath = Utf8(tracePath);
  t.moduleBuildId = BuildIdentifier(module->handle());
  Tally tally;
  const std::optional<TraceProblem> unreadable = ReplayTrace(lines, *module, &o, &t, &tally);
  // Calls before the bad line have already been replayed, but their tally and warnings are not
  // printed: an unreadable trace gives one line and its own exit code.
  if (unreadable) {
    std::fprintf(stderr, "%s:%zu: %s\n", t.shownPath.c_str(), unreadable->line, unreadable->reason.c_str());
    return kExitUnreadable;
  }
  // Warnings go to stderr in both output forms, so they never mix with the JSON on stdout, which
  // lists them as well.
  for (const std::string& warning : t.warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());

  const std::string shownModule = Utf8(module->path());
  if (context.json) {
    PrintJson({{"trace", t.shownPath},
               {"module", shownModule},
               {"format", FormatName(t.format)},
               {"calls", tally.calls},
               {"same", tally.same},
               {"different", tally.different},
               {"skipped", tally.skipped.size()},
               {"skipped_calls", tally.skipped},
               {"differences", tally.differences},
               {"warnings", t.warnings}});
  } else {
    for (const Json& d : tally.differences)
      std::printf("seq %s: request %s: %s differs: trace %s, module %s\n", d["seq"].dump().c_str(),
                  d["request"].dump().c_str(), d["what"].get<std::string>().c_str(), Shown(d["trace"]).c_str(),
                  Shown(d["module"]).c_str());
    for (const Json& s : tally.skipped)
      std::printf("seq %s: request %s: skipped: %s\n", s["seq"].dump().c_str(), s["request"].dump().c_str(),
                  s["reason"].get<std::string>().c_str());
    std::printf("%zu calls against %s: %zu same, %zu different, %zu skipped\n", tally.calls, shownModule.c_str(),
                tally.same, tally.different, tally.skipped.size());
  }
  // Skipped calls and warnings do not affect the result: a trace whose calls were all skipped
  // still exits with kExitOk.
  return tally.different == 0 ? kExitOk : kExitDifferent;
}

// needsModule is false because Replay loads the module itself, which also lets it accept --module
// after the command name.
constexpr HostCommand kReplayCommand = {
    "replay",
    "TRACE [--module DLL] [--library PATH --description PATH]",
    "re-issue the calls of a trace and report every answer that differs",
    "  TRACE               a trace the tracing proxy (bin\\trace\\dezariz.dll) wrote: its calls are\n"
    "                      asked again in order, in rebuilt from the record and out pre-filled with\n"
    "                      out_before; out_after, what its pointers point to and returned are compared\n"
    "  --module DLL        the module to replay against (default: the one --module before the\n"
    "                      command names, or dezariz.dll beside this program; not both)\n"
    "  --library PATH      the option library for request 1003, which is skipped without it; it\n"
    "                      stands for the path the module latched, other paths are passed as recorded\n"
    "  --description PATH  the printer description the stand-in option library reads, for 1003\n"
    "  Prints one line per difference, naming seq and the request, then a summary. Warnings go to\n"
    "  stderr as 'warning: TRACE:LINE: ...': a trace cut mid-line (its whole lines are replayed),\n"
    "  missing seq numbers or loads, a call that never returned, another build id. Exits 0 when\n"
    "  every replayed call matches, 1 when any differs, 2 when the trace is unreadable (one\n"
    "  'TRACE:LINE: reason' line on stderr).\n",
    "replay tests/trace/samples/session.jsonl --module build/win64/bin/dezariz-pseudo.dll",
    Replay,
    /*needsModule=*/false};
DEZARIZ_HOST_COMMAND(kReplayCommand);

}  // namespace
}  // namespace host
