// Reading a trace the tracing proxy wrote, in either format: dezariz-trace-1
// (one header, one line per finished call) and dezariz-trace-2 (a header per
// load of the proxy, a begin line before each call is forwarded and an end
// line when it returns, matched by seq). Streams: memory grows with the calls
// in flight at once, not with the trace.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/json.h"
#include "tools/trace_proxy/trace_shapes.h"

namespace host {

using ::dezariz::trace::kTraceFormat1;
using ::dezariz::trace::kTraceFormat2;

// The bytes of out_before and out_after as the proxy writes them: lowercase
// hex, or {"unreadable": REASON} where it could not read the host's memory.
std::string Hex(const std::uint8_t* bytes, std::size_t size);
// False, bytes unspecified, unless text is lowercase hex of whole bytes.
bool FromHex(const std::string& text, std::vector<std::uint8_t>* bytes);
bool IsUnreadable(const Json& v);

// Why a trace cannot be read: "TRACE:LINE: reason", line 0 for the file.
struct TraceProblem {
  std::size_t line = 0;
  std::string reason;
};

// Whole lines of a file, one at a time, in bounded memory. A last line
// without its LF is what a crashed host leaves: it is not handed out.
class TraceLines {
 public:
  TraceLines() = default;
  TraceLines(const TraceLines&) = delete;
  TraceLines& operator=(const TraceLines&) = delete;
  ~TraceLines();

  bool Open(const std::wstring& path, TraceProblem* problem);
  // False at the end of the whole lines, or with a problem (problem->reason set).
  bool Next(std::string* line, TraceProblem* problem);
  // The whole lines handed out so far.
  std::size_t number() const { return count; }
  // Whether a cut line followed them (known once Next has returned false).
  bool cut() const { return cutTail; }

 private:
  bool Fill(TraceProblem* problem);

  HANDLE file = INVALID_HANDLE_VALUE;
  std::vector<char> chunk;
  std::size_t at = 0, filled = 0;
  bool atEnd = false, cutTail = false;
  std::size_t count = 0;
};

// One line of a trace, its fields checked and taken out.
struct TraceEntry {
  enum class Kind { kHeader, kCall, kBegin, kEnd } kind = Kind::kCall;
  int format = 1;
  Json value;  // the whole line as parsed
  std::uint64_t seq = 0;
  std::uint32_t load = 1;
};

// nullopt when the line is one of the two formats' lines; format is the
// trace's so far (0 before its first header).
std::optional<std::string> ParseTraceLine(const std::string& text, int format, TraceEntry* entry);

// One call, whole: its begin and end (format 2) or its one line (format 1).
struct TraceCall {
  std::size_t line = 0;  // of its first line
  int format = 1;
  std::uint64_t seq = 0;
  std::uint32_t load = 1;
  std::uint32_t thread = 0;
  std::int32_t request = 0;
  std::uint32_t model = 0;
  Json in;
  Json outBefore, outAfter;            // lowercase hex, {"unreadable": REASON}, or null when not recorded
  Json pointsTo;                       // null when the trace has none
  Json returned;                       // null when the call never returned
  std::uint64_t startUs = 0;           // when it began
  std::optional<std::uint64_t> endUs;  // format 2, when it returned
  bool neverReturned = false;          // a begin with no end: the host crashed or hung in it
  bool notServed = false;              // the proxy could not load its target and answered 0 itself
  std::size_t traceBytes = 0;          // its lines' bytes in the file, LFs included
  std::optional<std::uint64_t> DurationUs() const {
    if (!endUs || *endUs < startUs) return std::nullopt;
    return *endUs - startUs;
  }
};

// A load's header line.
struct TraceLoad {
  std::size_t line = 0;
  int format = 1;
  std::uint32_t load = 1;
  Json header;
  // The code page the module's texts were in when the proxy knew it (format
  // 2), else this process's.
  UINT codePage = CP_ACP;
};

// The calls of a trace in seq order, each once, with the load headers before
// their loads' calls. A call that never returned is handed out where its seq
// falls once the trace ends; while it is outstanding, calls after it wait, up
// to kReorderWindow of them, after which they go on without it.
class TraceReader {
 public:
  static constexpr std::size_t kReorderWindow = 4096;

  struct Item {
    enum class Kind { kLoad, kCall } kind = Kind::kCall;
    TraceLoad load;
    TraceCall call;
  };

  bool Open(const std::wstring& path, TraceProblem* problem);
  // False at the end, or with a problem (problem->reason set).
  bool Next(Item* item, TraceProblem* problem);
  // Faults that leave the calls readable: a cut last line, a seq gap, an end
  // with no begin. Each "TRACE:LINE: text"; the first few are kept, all counted.
  const std::vector<std::string>& warnings() const { return warningTexts; }
  std::size_t warningCount() const { return warningsSeen; }
  int format() const { return traceFormat; }
  const std::wstring& path() const { return tracePath; }

 private:
  // Ordered by seq; a header sorts after the calls that came before it.
  using Key = std::pair<std::uint64_t, int>;
  bool ReadMore(TraceProblem* problem);
  void Warn(std::size_t line, const std::string& text);
  bool TakeLine(const std::string& text, TraceProblem* problem);
  bool Ready() const;

  std::wstring tracePath;
  TraceLines lines;
  int traceFormat = 0;
  std::uint32_t currentLoad = 0;
  UINT currentCodePage = CP_ACP;
  std::uint64_t lastSeq = 0;
  bool ended = false;
  std::map<std::uint64_t, TraceCall> pending;  // begun, not yet ended
  std::map<Key, Item> ready;
  std::vector<std::string> warningTexts;
  std::size_t warningsSeen = 0;
};

// Prints the reader's warnings on stderr, one a line, and a count of any left out.
void PrintTraceWarnings(const TraceReader& reader);

// What a call recorded, decoded by its request's shape: the answer as data
// (numbers, texts, the records' fields, the rule table's rows, the MultiSz's
// keywords), null when the call writes nothing, never returned or was not
// served.
Json DecodeAnswer(const TraceCall& call, UINT codePage);
// The request's name from the shape table, or null for a code nothing routes.
Json RequestName(std::int32_t request);
// "A-B" or "A": a seq range, both ends included.
bool ParseSeqRange(const std::wstring& text, std::uint64_t* first, std::uint64_t* last);

}  // namespace host
