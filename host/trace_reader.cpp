/*
 * Reads a recorded trace line by line, rebuilds whole calls in seq order and decodes what each
 * call answered. TraceLines cuts the file into lines, ParseTraceLine checks one line against the
 * format in force, and TraceReader::TakeLine files the result in pending, for a call still open,
 * or in ready. TraceReader::Next pulls lines until Ready lets the lowest key go, so Open must have
 * succeeded first. A fault that ends the reading travels back in TraceProblem, while milder ones
 * become warnings. DecodeAnswer works on one call at a time and relies on the hex checks made
 * during parsing.
 */
#include "host/trace_reader.h"

#include <cstdio>
#include <cstring>
#include <cwctype>

#include "client/request_shapes.h"
#include "dezariz/oupm.h"
#include "host/command.h"
#include "host/text.h"

namespace host {
namespace {

using ::dezariz::client::AnswerKind;
using ::dezariz::client::FindRequestShape;
using ::dezariz::client::RequestShape;

constexpr std::size_t kChunk = 64 * 1024;
// The longest line a proxy writes is a few KiB (a 4 KiB answer as hex and a
// settings list); anything far longer is not a trace, and must not grow the
// reader's memory with the file.
constexpr std::size_t kLongestLine = 1024 * 1024;
constexpr std::size_t kWarningsKept = 20;

// Negative numbers and fractions fail the type test, so the conversion after it only sees values
// that fit.
bool IsUnsigned(const Json& v, unsigned long long greatest) {
  return v.is_number_unsigned() && v.get<unsigned long long>() <= greatest;
}

// The string test must come first: get_ref throws on a value of another type.
bool IsBytes(const Json& v) {
  std::vector<std::uint8_t> bytes;
  return (v.is_string() && FromHex(v.get_ref<const std::string&>(), &bytes)) || IsUnreadable(v);
}

// Reports the first missing key. It runs before fields are read because operator[] on a const Json
// requires the key to exist.
std::optional<std::string> Need(const Json& line, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (!line.contains(key)) return std::string("no \"") + key + "\"";
  return std::nullopt;
}

// Checks the fields that are present and ignores absent ones; Need decides which must be there.
// The later get calls narrow to 32 bits on the strength of these ranges.
std::optional<std::string> CheckCallFields(const Json& line) {
  if (line.contains("seq") && (!line["seq"].is_number_unsigned() || line["seq"].get<std::uint64_t>() == 0))
    return "seq is not a number from 1";
  if (line.contains("thread") && !IsUnsigned(line["thread"], UINT32_MAX)) return "thread is not a 32-bit number";
  if (line.contains("request") &&
      (!line["request"].is_number_integer() || line["request"].get<long long>() < INT32_MIN ||
       line["request"].get<long long>() > INT32_MAX))
    return "request is not a 32-bit code";
  if (line.contains("model_id") && !IsUnsigned(line["model_id"], UINT32_MAX)) return "model_id is not a 32-bit number";
  for (const char* key : {"time_us", "start_us", "end_us"})
    if (line.contains(key) && !line[key].is_number_unsigned()) return std::string(key) + " is not a number";
  for (const char* key : {"out_before", "out_after"})
    if (line.contains(key) && !IsBytes(line[key])) return std::string(key) + " is not lowercase hex";
  if (line.contains("points_to") && !line["points_to"].is_object()) return "points_to is not an object";
  if (line.contains("load") && (!IsUnsigned(line["load"], UINT32_MAX) || line["load"].get<std::uint32_t>() == 0))
    return "load is not a number from 1";
  return std::nullopt;
}

// Fields the line checks have let by, so the hex is good.
std::vector<std::uint8_t> Bytes(const Json& hex) {
  std::vector<std::uint8_t> bytes;
  if (hex.is_string()) FromHex(hex.get_ref<const std::string&>(), &bytes);
  return bytes;
}

// The module's bytes in the recording process's code page, as UTF-8.
std::string TextOf(const std::uint8_t* bytes, std::size_t size, UINT codePage) {
  // The text ends at the first NUL or at size, so a fixed field filled to its last byte needs no
  // terminator.
  std::size_t length = 0;
  while (length < size && bytes[length] != 0) ++length;
  // MultiByteToWideChar treats a length of 0 as an error, so empty text returns early.
  if (length == 0) return {};
  const char* text = reinterpret_cast<const char*>(bytes);
  // The first call only measures; the second fills a string of exactly that length. Text that
  // cannot be converted comes out empty.
  const int n = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), nullptr, 0);
  std::wstring wide(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), wide.data(), n);
  return Utf8(wide);
}

// Reads width bytes, lowest first, by starting at the top one: 34 12 becomes 0x12, then 0x1234.
// The caller must have checked that at + width lies within bytes.
std::uint64_t Little(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = value << 8 | bytes[at + i];
  return value;
}

// Narrowing to 32 bits before the sign change makes FF FF FF FF come out as -1, not 4294967295.
std::int32_t Signed32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(Little(bytes, at, 4)));
}

// What the proxy recorded behind a pointer field: a text, rows, pairs, or
// null for a null pointer; null too when it followed nothing there.
Json PointedTo(const TraceCall& call, std::size_t offset, const char* what) {
  // The proxy's entries are keyed by the pointer field's offset in decimal, so the field at offset
  // 0 is found under "0".
  const std::string key = std::to_string(offset);
  if (!call.pointsTo.is_object() || !call.pointsTo.contains(key)) return nullptr;
  const Json& entry = call.pointsTo[key];
  if (entry.is_object() && entry.contains(what)) return entry[what];
  return entry;  // null, or what the proxy could not read
}

// The size field needs only its own four bytes, but the pointer fields are reported only when the
// whole structure was recorded.
Json LibraryInfo(const TraceCall& call, const std::vector<std::uint8_t>& b) {
  Json r = Json::object();
  if (b.size() >= 4) r["size"] = Little(b, 0, 4);
  if (b.size() >= sizeof(OupmOptionLibraryInfo)) {
    r["library_file_name"] = PointedTo(call, offsetof(OupmOptionLibraryInfo, libraryFileName), "text");
    r["object_id"] = PointedTo(call, offsetof(OupmOptionLibraryInfo, objectId), "text");
    r["extra_text"] = PointedTo(call, offsetof(OupmOptionLibraryInfo, extraText), "text");
  }
  return r;
}

Json AutoConfigResult(const TraceCall& call, const std::vector<std::uint8_t>& b, UINT codePage) {
  Json r = Json::object();
  // Each field is tested on its own, so a record cut short still yields the fields that were
  // recorded whole.
  const auto fits = [&](std::size_t at, std::size_t size) { return b.size() >= at + size; };
  if (fits(offsetof(OupmAutoConfigResult, pairCount), 4)) r["pair_count"] = Signed32(b, 0);
  if (fits(offsetof(OupmAutoConfigResult, pairs), 8))
    r["pairs"] = PointedTo(call, offsetof(OupmAutoConfigResult, pairs), "pairs");
  if (fits(offsetof(OupmAutoConfigResult, networkAddress), OUPM_NETWORK_ADDRESS_SIZE))
    r["network_address"] =
        TextOf(&b[offsetof(OupmAutoConfigResult, networkAddress)], OUPM_NETWORK_ADDRESS_SIZE, codePage);
  if (fits(offsetof(OupmAutoConfigResult, communityName), OUPM_COMMUNITY_NAME_SIZE))
    r["community_name"] = TextOf(&b[offsetof(OupmAutoConfigResult, communityName)], OUPM_COMMUNITY_NAME_SIZE, codePage);
  if (fits(offsetof(OupmAutoConfigResult, snmpVersion), 4))
    r["snmp_version"] = Signed32(b, offsetof(OupmAutoConfigResult, snmpVersion));
  return r;
}

Json RuleRows(const Json& rows) {
  // A null or an unreadable marker passes through unchanged, so the reader of the answer still
  // sees why there are no rows.
  if (!rows.is_string()) return rows;
  const std::vector<std::uint8_t> b = Bytes(rows);
  Json out = Json::array();
  // Stops at a row whose key is 0 or where no whole row is left, so a table without its closing
  // row cannot be read past its end.
  for (std::size_t at = 0; at + sizeof(OupmTextFieldRule) <= b.size(); at += sizeof(OupmTextFieldRule)) {
    if (Little(b, at + offsetof(OupmTextFieldRule, key), 4) == 0) break;
    out.push_back({{"key", Little(b, at + offsetof(OupmTextFieldRule, key), 4)},
                   {"rule_word1", Little(b, at + offsetof(OupmTextFieldRule, ruleWord1), 2)},
                   {"rule_word2", Little(b, at + offsetof(OupmTextFieldRule, ruleWord2), 2)},
                   {"least_chars", Little(b, at + offsetof(OupmTextFieldRule, leastChars), 2)},
                   {"greatest_chars", Little(b, at + offsetof(OupmTextFieldRule, greatestChars), 2)}});
  }
  return out;
}

// Steps from NUL to NUL until an empty string or the end of the bytes. For A, NUL, B, NUL, NUL, at
// goes 0, 2, 4 and stops there with two keywords. A last keyword cut before its NUL is still
// listed.
Json Keywords(const std::vector<std::uint8_t>& b, UINT codePage) {
  Json list = Json::array();
  for (std::size_t at = 0; at < b.size() && b[at] != 0;) {
    std::size_t end = at;
    while (end < b.size() && b[end] != 0) ++end;
    list.push_back(TextOf(&b[at], end - at, codePage));
    at = end + 1;
  }
  return list;
}

}  // namespace

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) out += {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
  return out;
}

bool FromHex(const std::string& text, std::vector<std::uint8_t>* bytes) {
  if (text.size() % 2 != 0) return false;
  // Gives -1 for anything but 0-9 and a-f, capitals included. "3f" becomes 3 * 16 + 15 = 63.
  const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  bytes->clear();
  bytes->reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

// What the proxy writes for a value it could not read without faulting.
bool IsUnreadable(const Json& v) {
  return v.is_object() && v.size() == 1 && v.contains("unreadable") && v["unreadable"].is_string();
}

TraceLines::~TraceLines() {
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

bool TraceLines::Open(const std::wstring& path, TraceProblem* problem) {
  // Shared for writing too: a host may still be appending to it.
  file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     /*lpSecurityAttributes=*/nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                     /*hTemplateFile=*/nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *problem = {0, "cannot be opened: " + WindowsError(GetLastError())};
    return false;
  }
  chunk.resize(kChunk);
  return true;
}

// Overwrites the whole chunk, so it may be called only when at has reached filled. A successful
// read of 0 bytes marks the end; problems name count + 1, the line being read.
bool TraceLines::Fill(TraceProblem* problem) {
  DWORD got = 0;
  if (!ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
    *problem = {count + 1, "cannot be read: " + WindowsError(GetLastError())};
    return false;
  }
  at = 0;
  filled = got;
  if (got == 0) atEnd = true;
  return true;
}

// Gathers one line across as many chunks as it spans. The LF is consumed but not stored, and count
// moves only when a whole line is handed out.
bool TraceLines::Next(std::string* line, TraceProblem* problem) {
  line->clear();
  for (;;) {
    if (at == filled) {
      if (atEnd || !Fill(problem)) {
        // Bytes gathered without an LF mean a cut last line. The flag is kept once set, as a later
        // call starts with an empty line.
        cutTail = cutTail || !line->empty();
        return false;
      }
      if (atEnd) continue;
    }
    const char* start = chunk.data() + at;
    const void* lf = std::memchr(start, '\n', filled - at);
    const std::size_t take = lf != nullptr ? static_cast<const char*>(lf) - start : filled - at;
    // Tested before appending, so the line never grows beyond kLongestLine even when no LF ever
    // comes.
    if (line->size() + take > kLongestLine) {
      *problem = {count + 1, "a line longer than " + std::to_string(kLongestLine) + " bytes, not a trace"};
      return false;
    }
    line->append(start, take);
    at += take;
    if (lf != nullptr) {
      ++at;
      ++count;
      return true;
    }
  }
}

// A line with a "format" key is a header whatever else it holds; other lines are judged by the
// format passed in. Format 1 allows one header, at the start, while format 2 may bring another for
// each load. The entry may be partly filled when a reason is returned, so it should be used only
// on nullopt.
std::optional<std::string> ParseTraceLine(const std::string& text, int format, TraceEntry* entry) {
  // With exceptions off, bad JSON gives a discarded value, which the next test turns into a
  // reason.
  entry->value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  const Json& line = entry->value;
  if (line.is_discarded()) return "not a JSON value";
  if (!line.is_object()) return "not a JSON object";
  try {
    if (line.contains("format")) {
      entry->kind = TraceEntry::Kind::kHeader;
      if (line["format"] == kTraceFormat1) {
        if (format != 0) return "a second header";
        entry->format = 1;
        return std::nullopt;
      }
      if (line["format"] != kTraceFormat2) return "format " + line["format"].dump() + " is not one this host reads";
      if (format == 1) return "a dezariz-trace-2 header in a dezariz-trace-1 trace";
      entry->format = 2;
      if (const auto missing = Need(line, {"load"})) return *missing;
      if (const auto fault = CheckCallFields(line)) return *fault;
      entry->load = line["load"].get<std::uint32_t>();
      return std::nullopt;
    }
    if (format == 0)
      return std::string("not a trace: the first line names no format \"") + kTraceFormat1 + "\" or \"" +
             kTraceFormat2 + "\"";
    entry->format = format;
    if (format == 1) {
      entry->kind = TraceEntry::Kind::kCall;
      if (const auto missing = Need(line, {"seq", "thread", "time_us", "request", "model_id", "in", "returned"}))
        return *missing;
    } else if (line.contains("phase") && line["phase"] == "begin") {
      entry->kind = TraceEntry::Kind::kBegin;
      if (const auto missing = Need(line, {"seq", "load", "thread", "start_us", "request", "model_id", "in"}))
        return *missing;
    } else if (line.contains("phase") && line["phase"] == "end") {
      entry->kind = TraceEntry::Kind::kEnd;
      if (const auto missing = Need(line, {"seq", "thread", "end_us", "returned"})) return *missing;
    } else {
      return "phase is neither \"begin\" nor \"end\"";
    }
    if (const auto fault = CheckCallFields(line)) return *fault;
    // All three kinds of line reaching this point had "seq" among their needed keys. Format 1
    // lines may lack "load" and then keep the default of 1.
    entry->seq = line["seq"].get<std::uint64_t>();
    if (line.contains("load")) entry->load = line["load"].get<std::uint32_t>();
  } catch (const nlohmann::json::exception&) {  // a field of a type the checks let by
    return "a field has the wrong type";
  }
  return std::nullopt;
}

bool TraceReader::Open(const std::wstring& path, TraceProblem* problem) {
  tracePath = path;
  return lines.Open(path, problem);
}

void TraceReader::Warn(std::size_t line, const std::string& text) {
  // The counter rises even when the text is dropped: the twentieth warning is kept, and the
  // twenty-first is only counted.
  if (warningsSeen++ < kWarningsKept)
    warningTexts.push_back(Utf8(tracePath) + ":" + std::to_string(line) + ": " + text);
}

// Files one parsed line. A header sets the load and code page in force, a begin waits in pending,
// an end completes its begin and moves it to ready, and a format 1 call goes to ready at once. It
// returns false only for faults that stop the reading.
bool TraceReader::TakeLine(const std::string& text, TraceProblem* problem) {
  const std::size_t number = lines.number();
  TraceEntry entry;
  if (const auto reason = ParseTraceLine(text, traceFormat, &entry)) {
    *problem = {number, *reason};
    return false;
  }
  const Json& v = entry.value;
  // The LF that TraceLines::Next removed is counted again.
  const std::size_t bytes = text.size() + 1;
  if (entry.kind == TraceEntry::Kind::kHeader) {
    if (traceFormat == 2 && entry.load <= currentLoad)
      Warn(number, "load " + std::to_string(entry.load) + " after load " + std::to_string(currentLoad));
    traceFormat = entry.format;
    currentLoad = entry.load;
    // Reset for each header, so a load that names no code page does not inherit the one before it.
    currentCodePage = CP_ACP;
    if (v.contains("ansi_code_page") && IsUnsigned(v["ansi_code_page"], 65535))
      currentCodePage = v["ansi_code_page"].get<UINT>();
    Item item;
    item.kind = Item::Kind::kLoad;
    item.load = {number, entry.format, entry.load, v, currentCodePage};
    // Sorts the header between calls: after seq 7 its key is {7, 1}, behind {7, 0} and ahead of
    // {8, 0}.
    ready.emplace(Key{lastSeq, 1}, std::move(item));
    return true;
  }
  if (entry.kind == TraceEntry::Kind::kEnd) {
    const auto found = pending.find(entry.seq);
    if (found == pending.end()) {
      Warn(number, "seq " + std::to_string(entry.seq) + " ends, but its begin line is missing");
      return true;
    }
    TraceCall& call = found->second;
    call.outAfter = v.contains("out_after") ? v["out_after"] : Json(nullptr);
    // Pointer data from the begin line stays in place when the end line brings none.
    if (v.contains("points_to")) call.pointsTo = v["points_to"];
    call.returned = v["returned"];
    call.notServed = v.contains("not_served") && v["not_served"] == true;
    call.endUs = v["end_us"].get<std::uint64_t>();
    call.traceBytes += bytes;
    Item item;
    // Moved out before the erase, because call refers to the element that erase destroys.
    item.call = std::move(call);
    pending.erase(found);
    ready.emplace(Key{entry.seq, 0}, std::move(item));
    return true;
  }
  // Begins and format 1 calls must rise strictly in seq. Both maps are keyed by it, and a repeat
  // or a step back would break the order of what is handed out. End lines are exempt, since calls
  // may return in another order.
  if (entry.seq <= lastSeq) {
    *problem = {number, "seq " + std::to_string(entry.seq) + " after " + std::to_string(lastSeq)};
    return false;
  }
  // A gap is only a warning: 8 after 5 reports 8 - 5 - 1 = 2 calls missing.
  if (entry.seq != lastSeq + 1)
    Warn(number, "seq " + std::to_string(entry.seq) + " follows " + std::to_string(lastSeq) + ": " +
                     std::to_string(entry.seq - lastSeq - 1) + (entry.seq - lastSeq - 1 == 1 ? " call" : " calls") +
                     " missing");
  lastSeq = entry.seq;
  TraceCall call;
  call.line = number;
  call.format = entry.format;
  call.seq = entry.seq;
  call.load = entry.format == 2 ? entry.load : 1;
  call.thread = v["thread"].get<std::uint32_t>();
  call.request = static_cast<std::int32_t>(v["request"].get<long long>());
  call.model = v["model_id"].get<std::uint32_t>();
  call.in = v["in"];
  call.outBefore = v.contains("out_before") ? v["out_before"] : Json(nullptr);
  // Format 1 has a single time, taken as the start. endUs stays unset there, so DurationUs gives
  // nothing.
  call.startUs = v[entry.format == 1 ? "time_us" : "start_us"].get<std::uint64_t>();
  call.traceBytes = bytes;
  // The call keeps the load its own line names, even when that differs from the header's.
  if (entry.format == 2 && entry.load != currentLoad)
    Warn(number, "seq " + std::to_string(entry.seq) + " names load " + std::to_string(entry.load) + " under load " +
                     std::to_string(currentLoad) + "'s header");
  if (entry.kind == TraceEntry::Kind::kBegin) {
    if (v.contains("points_to")) call.pointsTo = v["points_to"];
    pending.emplace(entry.seq, std::move(call));
    return true;
  }
  call.outAfter = v.contains("out_after") ? v["out_after"] : Json(nullptr);
  call.pointsTo = v.contains("points_to") ? v["points_to"] : Json(nullptr);
  call.returned = v["returned"];
  Item item;
  item.call = std::move(call);
  ready.emplace(Key{entry.seq, 0}, std::move(item));
  return true;
}

// Takes one step: files a line or, at the end of the file, closes the books. An empty reason is
// what tells a normal end from a fault, so problem must be cleared before the call, as Next does.
bool TraceReader::ReadMore(TraceProblem* problem) {
  std::string text;
  if (lines.Next(&text, problem)) return TakeLine(text, problem);
  if (!problem->reason.empty()) return false;
  ended = true;
  if (lines.cut()) Warn(lines.number() + 1, "cut here, " + std::to_string(lines.number()) + " whole lines read");
  if (traceFormat == 0) {
    *problem = {1, lines.cut() ? "no whole line, not a trace" : "empty file, not a trace"};
    return false;
  }
  // Calls still open at the end take their place in ready by seq, marked as never returned.
  // pending is cleared afterwards, since its elements have been moved from.
  for (auto& [seq, call] : pending) {
    call.neverReturned = true;
    Item item;
    item.call = std::move(call);
    ready.emplace(Key{seq, 0}, std::move(item));
  }
  pending.clear();
  return true;
}

// The lowest ready key may go only when no open call sorts before it. With seq 5 open, a header at
// {4, 1} goes but call 6 waits. Once ready holds more than kReorderWindow items the front goes
// anyway, so a call that ends after that can come out behind higher seqs.
bool TraceReader::Ready() const {
  if (ready.empty()) return false;
  if (ended || pending.empty() || ready.size() > kReorderWindow) return true;
  return ready.begin()->first < Key{pending.begin()->first, 0};
}

bool TraceReader::Next(Item* item, TraceProblem* problem) {
  problem->reason.clear();
  while (!Ready()) {
    // After the end Ready fails only when ready is empty, so everything held back has been handed
    // out by then. The reason is still empty, which tells the caller this is no fault.
    if (ended) return false;
    if (!ReadMore(problem)) return false;
  }
  // The map is sorted by key, so its first element is the next in order.
  const auto first = ready.begin();
  *item = std::move(first->second);
  ready.erase(first);
  return true;
}

void PrintTraceWarnings(const TraceReader& reader) {
  for (const std::string& w : reader.warnings()) std::fprintf(stderr, "%s\n", w.c_str());
  if (reader.warningCount() > reader.warnings().size())
    std::fprintf(stderr, "%s: %zu more warnings\n", Utf8(reader.path()).c_str(),
                 reader.warningCount() - reader.warnings().size());
}

Json RequestName(std::int32_t request) {
  const RequestShape* shape = FindRequestShape(request);
  return shape != nullptr ? Json(shape->name) : Json(nullptr);
}

Json DecodeAnswer(const TraceCall& call, UINT codePage) {
  const RequestShape* shape = FindRequestShape(call.request);
  // Not served: out holds the host's own bytes, which answer nothing.
  if (call.neverReturned || call.notServed || shape == nullptr || call.outAfter.is_null()) return nullptr;
  if (IsUnreadable(call.outAfter)) return call.outAfter;
  const std::vector<std::uint8_t> b = Bytes(call.outAfter);
  switch (shape->answer) {
    case AnswerKind::kNumber:
      // Too few bytes for the number are shown as raw hex, because Little would read past their
      // end.
      if (b.size() < shape->width) return {{"bytes", Hex(b.data(), b.size())}};
      return Little(b, 0, shape->width);
    case AnswerKind::kText:
      return TextOf(b.data(), b.size(), codePage);
    case AnswerKind::kLibraryInfo:
      return LibraryInfo(call, b);
    case AnswerKind::kAutoConfig:
      return AutoConfigResult(call, b, codePage);
    case AnswerKind::kRuleTable:
      if (b.size() < shape->width) return {{"bytes", Hex(b.data(), b.size())}};
      // The answer itself holds only a pointer at offset 0; the rows come from what the proxy
      // recorded behind it.
      return RuleRows(PointedTo(call, 0, "rows"));
    case AnswerKind::kMultiSz:
      // An answer with no bytes gives null keywords, which differs from the empty array for a list
      // that holds none.
      return {{"copied", call.returned.is_object()}, {"keywords", b.empty() ? Json(nullptr) : Keywords(b, codePage)}};
  }
  return nullptr;
}

// Splits at the first dash; "7" gives 7 to 7, while "9-3" is refused. The outputs are written only
// on success.
bool ParseSeqRange(const std::wstring& text, std::uint64_t* first, std::uint64_t* last) {
  const std::size_t dash = text.find(L'-');
  long long a = 0, b = 0;
  if (dash == std::wstring::npos) {
    if (!ParseNumber(text, 1, INT64_MAX, &a)) return false;
    *first = *last = static_cast<std::uint64_t>(a);
    return true;
  }
  if (!ParseNumber(text.substr(0, dash), 1, INT64_MAX, &a) || !ParseNumber(text.substr(dash + 1), 1, INT64_MAX, &b) ||
      b < a)
    return false;
  *first = static_cast<std::uint64_t>(a);
  *last = static_cast<std::uint64_t>(b);
  return true;
}

}  // namespace host
