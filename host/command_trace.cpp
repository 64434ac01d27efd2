// trace: reading a trace the tracing proxy wrote, as people need it: dump,
// stats, diff and trim. None of them loads the module.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/json.h"
#include "host/text.h"
#include "host/trace_reader.h"

namespace host {
namespace {

constexpr int kExitParted = 1;
constexpr int kExitUnreadable = 2;

int Unreadable(const std::wstring& path, const TraceProblem& problem) {
  std::fprintf(stderr, "%s:%zu: %s\n", Utf8(path).c_str(), problem.line, problem.reason.c_str());
  return kExitUnreadable;
}

// Standard output must take everything: a trimmed trace that lost its tail
// to a full disk would still look like a trace.
int OutputWritten(int code) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return Failed("cannot write to standard output");
  return code;
}

// Prints one JSON object whose one list is printed item by item as it comes,
// in the indentation PrintJson gives, so a long trace is never held whole.
class StreamedObject {
 public:
  StreamedObject(const Json& head, const char* list) {
    std::printf("{");
    for (const auto& [key, value] : head.items()) Member(key, value);
    std::printf("%s\n  %s: [", members++ ? "," : "", Dump(Json(list)).c_str());
  }
  void Item(const Json& value) { std::printf("%s\n    %s", items++ ? "," : "", Indented(value, 4).c_str()); }
  void End(const Json& tail) {
    std::printf(items ? "\n  ]" : "]");
    for (const auto& [key, value] : tail.items()) Member(key, value);
    std::printf("\n}\n");
  }

 private:
  static std::string Dump(const Json& v) {
    return v.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
  }
  static std::string Indented(const Json& v, std::size_t by) {
    std::string text = Dump(v), out;
    for (const char c : text) {
      out += c;
      if (c == '\n') out.append(by, ' ');
    }
    return out;
  }
  void Member(const std::string& key, const Json& value) {
    std::printf("%s\n  %s: %s", members++ ? "," : "", Dump(Json(key)).c_str(), Indented(value, 2).c_str());
  }
  std::size_t members = 0, items = 0;
};

Json WarningsJson(const TraceReader& reader) {
  Json list = Json::array();
  for (const std::string& w : reader.warnings()) list.push_back(w);
  return list;
}

std::size_t AnswerBytes(const TraceCall& call) {
  return call.outAfter.is_string() ? call.outAfter.get_ref<const std::string&>().size() / 2 : 0;
}

Json OrNull(const std::optional<std::uint64_t>& v) { return v ? Json(*v) : Json(nullptr); }

// The code page of the load a call belongs to.
class CodePages {
 public:
  void Take(const TraceLoad& load) { pages[load.load] = load.codePage; }
  UINT Of(const TraceCall& call) const {
    const auto found = pages.find(call.load);
    return found != pages.end() ? found->second : CP_ACP;
  }

 private:
  std::map<std::uint32_t, UINT> pages;
};

Json CallJson(const TraceCall& call, UINT codePage) {
  return {{"seq", call.seq},
          {"line", call.line},
          {"load", call.load},
          {"thread", call.thread},
          {"start_us", call.startUs},
          {"end_us", OrNull(call.endUs)},
          {"duration_us", OrNull(call.DurationUs())},
          {"request", call.request},
          {"request_name", RequestName(call.request)},
          {"model_id", call.model},
          {"in", call.in},
          {"answer", DecodeAnswer(call, codePage)},
          {"returned", call.returned},
          {"never_returned", call.neverReturned},
          {"not_served", call.notServed},
          {"out_before", call.outBefore},
          {"out_after", call.outAfter}};
}

std::string CallLine(const TraceCall& call, UINT codePage) {
  std::string line = "seq " + std::to_string(call.seq) + "  thread " + std::to_string(call.thread) + "  at " +
                     std::to_string(call.startUs) + " us";
  if (const auto took = call.DurationUs()) line += "  took " + std::to_string(*took) + " us";
  const Json name = RequestName(call.request);
  line += "  request " + std::to_string(call.request) + " (" +
          (name.is_null() ? std::string("routed nowhere") : name.get<std::string>()) + ")";
  line += "  model " + std::to_string(call.model) + "  in " + InlineJson(call.in);
  if (call.neverReturned) return line + "  NEVER RETURNED";
  line += "  answer " + InlineJson(DecodeAnswer(call, codePage)) + "  returned " + InlineJson(call.returned);
  return call.notServed ? line + "  NOT SERVED (the proxy had no module)" : line;
}

std::string LoadLine(const TraceLoad& load) {
  const Json& h = load.header;
  // Texts between quotes as they are, as PrintRecord shows them: a path keeps single backslashes.
  const auto field = [&](const char* key) {
    if (!h.contains(key)) return std::string(kNoAnswer);
    return h[key].is_string() ? "\"" + h[key].get<std::string>() + "\"" : InlineJson(h[key]);
  };
  std::string line = load.format == 1 ? std::string("trace ") + kTraceFormat1
                                      : "load " + std::to_string(load.load) + "  process " + field("process_id") +
                                            "  code page " + field("ansi_code_page");
  return line + "  proxy " + field("proxy_version") + "  target " + field("target") + "  file version " +
         field("target_file_version") + "  product version " + field("target_product_version") + "  build id " +
         field("target_build_id");
}

// --- dump -------------------------------------------------------------------

struct Filter {
  std::optional<std::int32_t> request;
  std::optional<std::uint32_t> thread, model;
  std::uint64_t first = 1, last = UINT64_MAX;
  bool Takes(const TraceCall& c) const {
    return (!request || *request == c.request) && (!thread || *thread == c.thread) && (!model || *model == c.model) &&
           c.seq >= first && c.seq <= last;
  }
};

int Dump(const CommandContext& context) {
  std::wstring requestText, threadText, modelText, seqText;
  bool requestGiven = false, threadGiven = false, modelGiven = false, seqGiven = false;
  std::vector<std::wstring> positional;
  std::string error;
  if (!ParseArguments("trace dump", context.args,
                      {{L"--request", &requestText, &requestGiven},
                       {L"--thread", &threadText, &threadGiven},
                       {L"--model", &modelText, &modelGiven},
                       {L"--seq", &seqText, &seqGiven}},
                      1, &positional, &error))
    return BadInput(error);
  if (positional.empty()) return BadInput("trace dump needs a trace file (see trace dump --help)");
  Filter filter;
  long long n = 0;
  if (requestGiven) {
    if (!ParseNumber(requestText, INT32_MIN, INT32_MAX, &n))
      return BadInput("trace dump: --request '" + Utf8(requestText) + "' is not a request code");
    filter.request = static_cast<std::int32_t>(n);
  }
  if (threadGiven) {
    if (!ParseNumber(threadText, 0, UINT32_MAX, &n))
      return BadInput("trace dump: --thread '" + Utf8(threadText) + "' is not a thread id");
    filter.thread = static_cast<std::uint32_t>(n);
  }
  if (modelGiven) {
    if (!ParseNumber(modelText, 0, UINT32_MAX, &n))
      return BadInput("trace dump: --model '" + Utf8(modelText) + "' is not a model id");
    filter.model = static_cast<std::uint32_t>(n);
  }
  if (seqGiven && !ParseSeqRange(seqText, &filter.first, &filter.last))
    return BadInput("trace dump: --seq '" + Utf8(seqText) + "' is not a seq or a range A-B");

  TraceReader reader;
  TraceProblem problem;
  if (!reader.Open(positional[0], &problem)) return Unreadable(positional[0], problem);
  std::optional<StreamedObject> json;
  if (context.json) json.emplace(Json{{"trace", Utf8(positional[0])}}, "calls");
  CodePages pages;
  Json loads = Json::array();
  std::size_t read = 0, shown = 0;
  TraceReader::Item item;
  while (reader.Next(&item, &problem)) {
    if (item.kind == TraceReader::Item::Kind::kLoad) {
      pages.Take(item.load);
      if (json)
        loads.push_back(item.load.header);
      else
        std::printf("%s\n", LoadLine(item.load).c_str());
      continue;
    }
    ++read;
    if (!filter.Takes(item.call)) continue;
    ++shown;
    const UINT codePage = pages.Of(item.call);
    if (json)
      json->Item(CallJson(item.call, codePage));
    else
      std::printf("%s\n", CallLine(item.call, codePage).c_str());
  }
  if (!problem.reason.empty()) {
    if (json) json->End({});
    OutputWritten(kExitOk);
    return Unreadable(positional[0], problem);
  }
  PrintTraceWarnings(reader);
  if (json)
    json->End({{"format", reader.format()},
               {"loads", loads},
               {"calls_read", read},
               {"calls_shown", shown},
               {"warnings", WarningsJson(reader)}});
  return OutputWritten(kExitOk);
}

// --- stats ------------------------------------------------------------------

struct Tally {
  std::size_t calls = 0, neverReturned = 0, timed = 0;
  std::uint64_t totalUs = 0, longestUs = 0, answerBytes = 0, traceBytes = 0;
  void Add(const TraceCall& c) {
    ++calls;
    neverReturned += c.neverReturned;
    if (const auto d = c.DurationUs()) ++timed, totalUs += *d, longestUs = std::max(longestUs, *d);
    answerBytes += AnswerBytes(c);
    traceBytes += c.traceBytes;
  }
  Json ToJson(Json row) const {
    row["calls"] = calls;
    row["never_returned"] = neverReturned;
    // A format-1 trace has no end times: its calls' time is unknown, not 0.
    row["total_us"] = timed ? Json(totalUs) : Json(nullptr);
    row["longest_us"] = timed ? Json(longestUs) : Json(nullptr);
    row["answer_bytes"] = answerBytes;
    row["trace_bytes"] = traceBytes;
    return row;
  }
};

struct Slow {
  std::uint64_t durationUs, seq;
  std::uint32_t thread;
  std::int32_t request;
  std::uint64_t startUs;
  bool operator<(const Slow& o) const { return durationUs != o.durationUs ? durationUs > o.durationUs : seq < o.seq; }
};

void PrintTallies(const char* keyName, const Json& rows, bool named) {
  std::printf("\nby %s:\n%-10s %-48s %8s %6s %10s %10s %8s %8s\n", keyName, keyName, named ? "name" : "", "calls",
              "never", "total us", "longest us", "answer B", "trace B");
  for (const Json& r : rows) {
    const std::string key = r.contains("request") ? r["request"].dump() : r["thread"].dump();
    const std::string name = named ? InlineJson(r["request_name"]) : "";
    std::printf("%-10s %-48s %8s %6s %10s %10s %8s %8s\n", key.c_str(), name.c_str(), r["calls"].dump().c_str(),
                r["never_returned"].dump().c_str(), InlineJson(r["total_us"]).c_str(),
                InlineJson(r["longest_us"]).c_str(), r["answer_bytes"].dump().c_str(), r["trace_bytes"].dump().c_str());
  }
}

int Stats(const CommandContext& context) {
  std::wstring topText;
  bool topGiven = false;
  std::vector<std::wstring> positional;
  std::string error;
  if (!ParseArguments("trace stats", context.args, {{L"--top", &topText, &topGiven}}, 1, &positional, &error))
    return BadInput(error);
  if (positional.empty()) return BadInput("trace stats needs a trace file (see trace stats --help)");
  long long top = 10;
  if (topGiven && !ParseNumber(topText, 0, 1000, &top))
    return BadInput("trace stats: --top '" + Utf8(topText) + "' is not a number from 0 to 1000");

  TraceReader reader;
  TraceProblem problem;
  if (!reader.Open(positional[0], &problem)) return Unreadable(positional[0], problem);
  Tally all;
  std::map<std::int32_t, Tally> byRequest;
  std::map<std::uint32_t, Tally> byThread;
  std::set<Slow> slowest;  // the top ones only, so memory stays bounded
  std::size_t loads = 0;
  std::optional<std::uint64_t> firstSeq, lastSeq, firstUs, lastUs;
  TraceReader::Item item;
  while (reader.Next(&item, &problem)) {
    if (item.kind == TraceReader::Item::Kind::kLoad) {
      ++loads;
      continue;
    }
    const TraceCall& c = item.call;
    all.Add(c);
    byRequest[c.request].Add(c);
    byThread[c.thread].Add(c);
    // A call outstanding past the reorder window comes late, so not in seq order.
    firstSeq = std::min(firstSeq.value_or(c.seq), c.seq);
    lastSeq = std::max(lastSeq.value_or(c.seq), c.seq);
    firstUs = std::min(firstUs.value_or(c.startUs), c.startUs);
    lastUs = std::max(lastUs.value_or(0), c.endUs.value_or(c.startUs));
    if (const auto d = c.DurationUs(); d && top > 0) {
      slowest.insert({*d, c.seq, c.thread, c.request, c.startUs});
      if (slowest.size() > static_cast<std::size_t>(top)) slowest.erase(std::prev(slowest.end()));
    }
  }
  if (!problem.reason.empty()) return Unreadable(positional[0], problem);
  PrintTraceWarnings(reader);

  Json requests = Json::array(), threads = Json::array(), slow = Json::array();
  for (const auto& [code, t] : byRequest)
    requests.push_back(t.ToJson({{"request", code}, {"request_name", RequestName(code)}}));
  for (const auto& [thread, t] : byThread) threads.push_back(t.ToJson({{"thread", thread}}));
  for (const Slow& s : slowest)
    slow.push_back({{"seq", s.seq},
                    {"thread", s.thread},
                    {"request", s.request},
                    {"request_name", RequestName(s.request)},
                    {"start_us", s.startUs},
                    {"duration_us", s.durationUs}});
  Json totals = all.ToJson({{"trace", Utf8(positional[0])}, {"format", reader.format()}, {"loads", loads}});
  totals["first_seq"] = OrNull(firstSeq);
  totals["last_seq"] = OrNull(lastSeq);
  totals["span_us"] = firstUs ? Json(*lastUs - *firstUs) : Json(nullptr);
  totals["by_request"] = requests;
  totals["by_thread"] = threads;
  totals["slowest"] = slow;
  totals["warnings"] = WarningsJson(reader);
  if (context.json) {
    PrintJson(totals);
    return OutputWritten(kExitOk);
  }
  std::printf("%s: %zu calls, %zu never returned, %zu loads, seq %s to %s, %s us from the first call to the last\n",
              Utf8(positional[0]).c_str(), all.calls, all.neverReturned, loads, InlineJson(totals["first_seq"]).c_str(),
              InlineJson(totals["last_seq"]).c_str(), InlineJson(totals["span_us"]).c_str());
  std::printf("time in calls (us) %s, answer bytes %s, trace bytes %s\n", InlineJson(totals["total_us"]).c_str(),
              totals["answer_bytes"].dump().c_str(), totals["trace_bytes"].dump().c_str());
  PrintTallies("request", requests, true);
  PrintTallies("thread", threads, false);
  if (slow.empty()) {
    std::printf("\nslowest: %s\n",
                reader.format() == 1 ? "(none: a dezariz-trace-1 trace has no end times)" : kNoAnswer);
  } else {
    std::printf("\nslowest:\n");
    for (const Json& s : slow)
      std::printf("  seq %s  thread %s  request %s (%s)  at %s us  took %s us\n", s["seq"].dump().c_str(),
                  s["thread"].dump().c_str(), s["request"].dump().c_str(), InlineJson(s["request_name"]).c_str(),
                  s["start_us"].dump().c_str(), s["duration_us"].dump().c_str());
  }
  return OutputWritten(kExitOk);
}

// --- diff -------------------------------------------------------------------

// Compared without regard to key order.
bool Same(const Json& a, const Json& b) { return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump()); }

// What makes two calls the same call when aligned by content.
bool SameCall(const TraceCall& a, const TraceCall& b) {
  return a.request == b.request && a.model == b.model && Same(a.in, b.in);
}

class Differ {
 public:
  Differ(bool json, const std::wstring& a, const std::wstring& b, const char* align) {
    if (json) stream.emplace(Json{{"a", Utf8(a)}, {"b", Utf8(b)}, {"align", align}}, "differences");
  }

  void Compare(const TraceCall& a, const TraceCall& b) {
    const std::size_t before = parts;
    const auto part = [&](const char* what, const Json& va, const Json& vb) {
      if (Same(va, vb)) return;
      ++parts;
      Emit(&a, &b, what, va, vb);
    };
    // Another request, or the same one asked otherwise, answers otherwise
    // as a matter of course: the answer is compared only for the same question.
    part("request", a.request, b.request);
    if (parts == before) {
      part("model_id", a.model, b.model);
      part("in", a.in, b.in);
    }
    if (parts == before) {
      part("out_before", a.outBefore, b.outBefore);
      part("never_returned", a.neverReturned, b.neverReturned);
      part("not_served", a.notServed, b.notServed);
      part("out_after", a.outAfter, b.outAfter);
      part("points_to", a.pointsTo, b.pointsTo);
      part("returned", a.returned, b.returned);
    }
    (parts == before ? agree : parted) += 1;
  }
  void OnlyIn(const TraceCall& call, bool inA) {
    (inA ? onlyA : onlyB) += 1;
    Emit(inA ? &call : nullptr, inA ? nullptr : &call, inA ? "only_in_a" : "only_in_b", nullptr, nullptr);
  }
  bool Agreed() const { return parted == 0 && onlyA == 0 && onlyB == 0; }
  void Finish(std::size_t callsA, std::size_t callsB, const Json& warnings, const char* align) {
    if (stream) {
      stream->End({{"calls_a", callsA},
                   {"calls_b", callsB},
                   {"agree", agree},
                   {"part", parted},
                   {"only_in_a", onlyA},
                   {"only_in_b", onlyB},
                   {"warnings", warnings}});
      return;
    }
    std::printf("A: %zu calls, B: %zu calls, aligned by %s: %zu agree, %zu part, %zu only in A, %zu only in B\n",
                callsA, callsB, align, agree, parted, onlyA, onlyB);
  }

 private:
  void Emit(const TraceCall* a, const TraceCall* b, const char* what, const Json& va, const Json& vb) {
    const TraceCall& one = a != nullptr ? *a : *b;
    if (stream) {
      stream->Item({{"seq_a", a != nullptr ? Json(a->seq) : Json(nullptr)},
                    {"seq_b", b != nullptr ? Json(b->seq) : Json(nullptr)},
                    {"request", one.request},
                    {"what", what},
                    {"a", va},
                    {"b", vb}});
      return;
    }
    std::string where = a != nullptr && b != nullptr && a->seq != b->seq
                            ? "seq " + std::to_string(a->seq) + " / " + std::to_string(b->seq)
                            : "seq " + std::to_string(one.seq);
    where += ": request " + std::to_string(one.request);
    if (a == nullptr || b == nullptr)
      std::printf("%s: only in %s (model %u, in %s)\n", where.c_str(), a != nullptr ? "A" : "B", one.model,
                  InlineJson(one.in).c_str());
    else
      std::printf("%s: %s parts: A %s, B %s\n", where.c_str(), what, Shown(va).c_str(), Shown(vb).c_str());
  }
  static std::string Shown(const Json& v) { return v.is_null() ? "null" : v.dump(); }

  std::optional<StreamedObject> stream;
  std::size_t parts = 0, agree = 0, parted = 0, onlyA = 0, onlyB = 0;
};

// One side of a diff: its calls in seq order, loads left out.
struct Side {
  TraceReader reader;
  std::size_t calls = 0;
  std::deque<TraceCall> ahead;  // read, not yet aligned
  bool done = false;
  bool Fill(std::size_t want, TraceProblem* problem) {
    TraceReader::Item item;
    while (!done && ahead.size() < want) {
      if (!reader.Next(&item, problem)) {
        done = true;
        return problem->reason.empty();
      }
      if (item.kind == TraceReader::Item::Kind::kCall) ++calls, ahead.push_back(std::move(item.call));
    }
    return true;
  }
};

// How far ahead a call is looked for on the other side when aligning by
// content: an inserted or dropped run longer than this shows as parts.
constexpr std::size_t kLookahead = 64;

int Diff(const CommandContext& context) {
  std::wstring alignText = L"seq";
  bool alignGiven = false;
  std::vector<std::wstring> positional;
  std::string error;
  if (!ParseArguments("trace diff", context.args, {{L"--align", &alignText, &alignGiven}}, 2, &positional, &error))
    return BadInput(error);
  if (positional.size() < 2) return BadInput("trace diff needs two trace files (see trace diff --help)");
  if (alignText != L"seq" && alignText != L"content")
    return BadInput("trace diff: --align '" + Utf8(alignText) + "' is neither seq nor content");
  const bool bySeq = alignText == L"seq";
  const char* align = bySeq ? "seq" : "content";
  Side a, b;
  TraceProblem problem;
  if (!a.reader.Open(positional[0], &problem)) return Unreadable(positional[0], problem);
  if (!b.reader.Open(positional[1], &problem)) return Unreadable(positional[1], problem);
  Differ differ(context.json, positional[0], positional[1], align);
  const std::size_t window = bySeq ? 1 : kLookahead;
  const auto fill = [&](Side& s, const std::wstring& path) {
    if (s.Fill(window, &problem)) return true;
    differ.Finish(a.calls, b.calls, Json::array(), align);
    OutputWritten(kExitOk);
    Unreadable(path, problem);
    return false;
  };
  for (;;) {
    if (!fill(a, positional[0]) || !fill(b, positional[1])) return kExitUnreadable;
    if (a.ahead.empty() && b.ahead.empty()) break;
    if (a.ahead.empty() || b.ahead.empty()) {
      Side& s = a.ahead.empty() ? b : a;
      differ.OnlyIn(s.ahead.front(), &s == &a);
      s.ahead.pop_front();
      continue;
    }
    const TraceCall& x = a.ahead.front();
    const TraceCall& y = b.ahead.front();
    if (bySeq) {
      if (x.seq == y.seq) {
        differ.Compare(x, y);
        a.ahead.pop_front(), b.ahead.pop_front();
      } else if (x.seq < y.seq) {
        differ.OnlyIn(x, true), a.ahead.pop_front();
      } else {
        differ.OnlyIn(y, false), b.ahead.pop_front();
      }
      continue;
    }
    if (SameCall(x, y)) {
      differ.Compare(x, y);
      a.ahead.pop_front(), b.ahead.pop_front();
      continue;
    }
    // The nearer resynchronisation wins: calls skipped to reach it are only on one side.
    std::size_t inB = 1, inA = 1;
    while (inB < b.ahead.size() && !SameCall(x, b.ahead[inB])) ++inB;
    while (inA < a.ahead.size() && !SameCall(a.ahead[inA], y)) ++inA;
    if (inB < b.ahead.size() && (inA >= a.ahead.size() || inB <= inA)) {
      for (std::size_t i = 0; i < inB; ++i) differ.OnlyIn(b.ahead.front(), false), b.ahead.pop_front();
    } else if (inA < a.ahead.size()) {
      for (std::size_t i = 0; i < inA; ++i) differ.OnlyIn(a.ahead.front(), true), a.ahead.pop_front();
    } else {
      differ.Compare(x, y);  // one call in the other's place: where they part
      a.ahead.pop_front(), b.ahead.pop_front();
    }
  }
  PrintTraceWarnings(a.reader);
  PrintTraceWarnings(b.reader);
  Json warnings = WarningsJson(a.reader);
  for (const Json& w : WarningsJson(b.reader)) warnings.push_back(w);
  differ.Finish(a.calls, b.calls, warnings, align);
  return OutputWritten(differ.Agreed() ? kExitOk : kExitParted);
}

// --- trim -------------------------------------------------------------------

int Trim(const CommandContext& context) {
  std::wstring seqText, requestText;
  bool seqGiven = false, requestGiven = false;
  std::vector<std::wstring> positional;
  std::string error;
  if (!ParseArguments("trace trim", context.args,
                      {{L"--seq", &seqText, &seqGiven}, {L"--request", &requestText, &requestGiven}}, 1, &positional,
                      &error))
    return BadInput(error);
  if (positional.empty()) return BadInput("trace trim needs a trace file (see trace trim --help)");
  if (seqGiven == requestGiven) return BadInput("trace trim needs either --seq A-B or --request N");
  std::uint64_t first = 0, last = 0;
  long long request = 0;
  if (seqGiven && !ParseSeqRange(seqText, &first, &last))
    return BadInput("trace trim: --seq '" + Utf8(seqText) + "' is not a seq or a range A-B");
  if (requestGiven && !ParseNumber(requestText, INT32_MIN, INT32_MAX, &request))
    return BadInput("trace trim: --request '" + Utf8(requestText) + "' is not a request code");

  // Line by line, as written: every header, and the lines of the calls kept.
  // A call's end line has no request, so a kept begin's seq waits for its end.
  const std::wstring& path = positional[0];
  TraceLines lines;
  TraceProblem problem;
  if (!lines.Open(path, &problem)) return Unreadable(path, problem);
  int format = 0;
  std::set<std::uint64_t> awaitingEnd;
  std::string text;
  TraceEntry entry;
  while (lines.Next(&text, &problem)) {
    if (const auto reason = ParseTraceLine(text, format, &entry)) {
      OutputWritten(kExitOk);
      return Unreadable(path, {lines.number(), *reason});
    }
    bool keep = false;
    switch (entry.kind) {
      case TraceEntry::Kind::kHeader:
        format = entry.format;
        keep = true;
        break;
      case TraceEntry::Kind::kCall:
      case TraceEntry::Kind::kBegin:
        keep = seqGiven ? entry.seq >= first && entry.seq <= last : entry.value["request"] == request;
        if (keep && entry.kind == TraceEntry::Kind::kBegin) awaitingEnd.insert(entry.seq);
        break;
      case TraceEntry::Kind::kEnd:
        keep = awaitingEnd.erase(entry.seq) != 0;
        break;
    }
    if (keep && (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fputc('\n', stdout) == EOF))
      return Failed("cannot write to standard output");
  }
  if (!problem.reason.empty()) {
    OutputWritten(kExitOk);
    return Unreadable(path, problem);
  }
  if (format == 0) return Unreadable(path, {1, lines.cut() ? "no whole line, not a trace" : "empty file, not a trace"});
  if (lines.cut())
    std::fprintf(stderr, "%s:%zu: cut here, %zu whole lines read\n", Utf8(path).c_str(), lines.number() + 1,
                 lines.number());
  return OutputWritten(kExitOk);
}

constexpr HostVerb kTraceVerbs[] = {
    {"dump", "TRACE [--request N] [--thread T] [--model M] [--seq A-B]", "one line per call, its records decoded",
     "  TRACE        a trace the tracing proxy wrote (dezariz-trace-1 or dezariz-trace-2)\n"
     "  --request N  only the calls of that request code\n"
     "  --thread T   only the calls of that thread\n"
     "  --model M    only the calls for that model id\n"
     "  --seq A-B    only the calls from seq A to seq B (or one seq, A)\n"
     "  Each load's header, then each call in seq order: its thread, when it began and how long it\n"
     "  took (dezariz-trace-2), the request's name, in, the answer decoded (numbers, texts, the\n"
     "  records' fields, the rule tables' rows) and what it returned; a call that never returned\n"
     "  says NEVER RETURNED. A cut last line is left out with a warning on stderr.\n"
     "  Exits 0, or 2 when the trace is unreadable (one 'TRACE:LINE: reason' line on stderr).\n",
     "trace dump tests/trace/samples/session.jsonl --request 1003", Dump},
    {"stats", "TRACE [--top N]", "calls, time and bytes per request and per thread, and the slowest calls",
     "  TRACE     a trace the tracing proxy wrote\n"
     "  --top N   how many of the slowest calls to list, 0 to 1000 (default 10)\n"
     "  Per request and per thread: the calls, those that never returned, the time spent in them and\n"
     "  the longest (dezariz-trace-2 only: a dezariz-trace-1 trace has no end times), the answers'\n"
     "  bytes and the trace's own bytes. Exits 0, or 2 when the trace is unreadable.\n",
     "trace stats tests/trace/samples/session.jsonl", Stats},
    {"diff", "A B [--align seq|content]", "where two traces of one session part",
     "  A, B                 two traces\n"
     "  --align seq          pair the calls by seq (the default)\n"
     "  --align content      pair the calls by request, model and in, looking up to 64 calls ahead\n"
     "                       for the next pair, so an inserted or dropped call shows as such\n"
     "  One line per difference of a pair: its request; for the same request, its model_id or in;\n"
     "  for the same question, its out_before, never_returned, not_served, out_after, points_to\n"
     "  or returned.\n"
     "  A call only in one trace is a line too; then a summary.\n"
     "  Threads and times are not compared. Exits 0 when the two agree, 1 when they part, 2 when\n"
     "  either is unreadable (one 'TRACE:LINE: reason' line on stderr).\n",
     "trace diff tests/trace/samples/session.jsonl tests/trace/samples/session.jsonl --align content", Diff},
    {"trim", "TRACE --seq A-B | --request N", "a smaller trace that still replays, on standard output",
     "  TRACE        a trace the tracing proxy wrote\n"
     "  --seq A-B    keep the calls from seq A to seq B (or one seq, A)\n"
     "  --request N  keep the calls of that request code\n"
     "  Writes every header line and the lines of the calls kept, as they are (their seq too), to\n"
     "  standard output: a trace of the same format (trace.schema.json), with or without --json.\n"
     "  Exits 0, 1 when standard output cannot be written, 2 when the trace is unreadable.\n",
     "trace trim tests/trace/samples/session.jsonl --seq 25-29", Trim},
};

std::string VerbList() {
  std::string list = "  VERB         one of:\n";
  for (const HostVerb& v : kTraceVerbs) {
    char row[200];
    std::snprintf(row, sizeof row, "    %-9s  %s\n", v.name, v.summary);
    list += row;
  }
  return list +
         "  'trace VERB --help' or 'help trace VERB' shows a verb's arguments. --json prints each\n"
         "  verb's answer as trace-VERB.schema.json describes it (trim's as trace.schema.json).\n";
}

int RunTrace(const CommandContext& context);

constexpr HostCommand kTraceCommand = {"trace",
                                       "VERB [ARGUMENTS]",
                                       "read a trace: dump, stats, diff, trim",
                                       "",
                                       "trace dump tests/trace/samples/session.jsonl",
                                       RunTrace,
                                       /*needsModule=*/false,
                                       VerbList,
                                       kTraceVerbs,
                                       std::size(kTraceVerbs)};
DEZARIZ_HOST_COMMAND(kTraceCommand);

int RunTrace(const CommandContext& context) { return RunVerb(kTraceCommand, context); }

}  // namespace
}  // namespace host
