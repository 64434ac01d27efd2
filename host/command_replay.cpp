// replay: re-issues every call of a trace the tracing proxy wrote, in order,
// against a module, and reports each answer that differs from the recorded one.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "client/canary.h"
#include "host/command.h"
#include "host/json.h"
#include "host/text.h"
#include "tools/trace_proxy/trace_shapes.h"

namespace host {
namespace {

namespace trace = ::dezariz::trace;
using trace::AnswerKind;
using trace::InKind;

// Replays a recorded trace against a module and reports where the answers differ. ReadTrace turns
// the file into Call values, with ReadCall refusing a line whose fields do not fit its request, so
// the later steps can read those fields directly. Replay then goes through the calls in file
// order: WhySkipped sets aside those that cannot be repeated here, and Reissue rebuilds in and
// out, makes the call and puts the answer into the trace's own terms. Addresses vary between runs,
// so those terms are zeroed pointers, the content pointed to, and offsets.
constexpr int kExitDifferent = 1;
constexpr int kExitUnreadable = 2;
constexpr std::size_t kOutSize = 4096;

// One recorded call as ReadCall accepted it. before and after have equal length when hasOut is set
// and are empty otherwise, and in keeps its JSON form until Reissue builds native values from it.
struct Call {
  std::size_t line = 0;
  std::uint64_t seq = 0;
  std::int32_t request = 0;
  std::uint32_t model = 0;
  Json in;
  bool hasOut = false;
  std::vector<std::uint8_t> before, after;
  Json pointsTo;  // null when the trace has none
  Json returned;
};

struct Unreadable {
  std::size_t line;
  std::string reason;
};

// Asks for the length first, then converts. The size is passed in, so the result counts no
// terminator; empty input gives 0 from the first call and an empty result.
std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// Takes lowercase digits only: 1f gives 1 * 16 + 15 = 31, while 1F fails. An empty text succeeds
// with no bytes. After a failure bytes may hold the part read so far, so the caller must drop it.
bool FromHex(const std::string& text, std::vector<std::uint8_t>* bytes) {
  if (text.size() % 2 != 0) return false;
  bytes->clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int v = 0;
    for (std::size_t k = i; k < i + 2; ++k) {
      const char c = text[k];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    bytes->push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) out += {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
  return out;
}

bool IsTextOrNull(const Json& v) { return v.is_null() || v.is_string(); }

// What `in` must look like for the request, as the proxy writes it.
bool InFits(InKind shape, const Json& in) {
  switch (shape) {
    case InKind::kNone:
      return in.is_null();
    case InKind::kCode:
      // Both ways of writing a 32-bit code pass, signed or unsigned: -1 and 4294967295. Null does
      // not, which is why Reissue can read a code without a null test.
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
      // An empty string inside the list is refused because it would end the list early once
      // Reissue joins the parts with zero bytes.
      for (const Json& s : in)
        if (!s.is_string() || s.get<std::string>().empty()) return false;
      return true;
  }
  return false;
}

// Returns a reason when the line is refused and nothing when call is filled. The order matters:
// request has to be checked before its shape is looked up, in before the capacity is read from it,
// and the capacity has to be known before the width of the answer is.
std::optional<std::string> ReadCall(const Json& line, Call* call) {
  if (!line.is_object()) return "not a JSON object";
  for (const char* key : {"seq", "thread", "time_us", "request", "model_id", "in", "returned"})
    if (!line.contains(key)) return std::string("no \"") + key + "\"";
  if (!line["seq"].is_number_unsigned() || line["seq"].get<std::uint64_t>() == 0) return "seq is not a number from 1";
  if (!line["request"].is_number_integer() || line["request"].get<long long>() < INT32_MIN ||
      line["request"].get<long long>() > INT32_MAX)
    return "request is not a 32-bit code";
  if (!line["model_id"].is_number_unsigned() || line["model_id"].get<unsigned long long>() > UINT32_MAX)
    return "model_id is not a 32-bit number";
  call->seq = line["seq"].get<std::uint64_t>();
  call->request = static_cast<std::int32_t>(line["request"].get<long long>());
  call->model = static_cast<std::uint32_t>(line["model_id"].get<unsigned long long>());
  const trace::RequestShape* shape = trace::ShapeOf(call->request);
  call->in = line["in"];
  if (!InFits(shape != nullptr ? shape->in : InKind::kNone, call->in))
    return "in does not fit request " + std::to_string(call->request);
  call->hasOut = line.contains("out_before") || line.contains("out_after");
  // The out fields must be there exactly when the request has a shape; a code without one is
  // recorded with a null in and no out fields.
  if (call->hasOut != (shape != nullptr))
    return "request " + std::to_string(call->request) +
           (call->hasOut ? " writes nothing" : " needs out_before and out_after");
  if (call->hasOut) {
    if (!line.contains("out_before") || !line.contains("out_after")) return "out_before and out_after go together";
    if (!line["out_before"].is_string() || !FromHex(line["out_before"].get<std::string>(), &call->before))
      return "out_before is not lowercase hex";
    if (!line["out_after"].is_string() || !FromHex(line["out_after"].get<std::string>(), &call->after))
      return "out_after is not lowercase hex";
    if (call->before.size() != call->after.size()) return "out_before and out_after differ in width";
    const std::uint32_t capacity =
        shape->in == InKind::kCapacity && !call->in.is_null() ? call->in.get<std::uint32_t>() : 0;
    // The width can depend on the recorded capacity, and after is held to it. before has the same
    // length by the check above, so the copies in Reissue are as long as the request's answer and
    // no longer.
    const std::size_t width = trace::AnswerWidth(*shape, capacity);
    if (call->after.size() != width)
      return "the answer is " + std::to_string(call->after.size()) + " bytes, request " +
             std::to_string(call->request) + " writes " + std::to_string(width);
  }
  call->pointsTo = line.contains("points_to") ? line["points_to"] : Json(nullptr);
  if (!call->pointsTo.is_null() && !call->pointsTo.is_object()) return "points_to is not an object";
  // An empty object means the same as no points_to, and Reissue leaves pointsTo null when it
  // follows nothing; without this the two would be reported as a difference.
  if (call->pointsTo.is_object() && call->pointsTo.empty()) call->pointsTo = nullptr;
  call->returned = line["returned"];
  const Json& r = call->returned;
  // A multi-string request returns an address inside out, recorded as null or as an object with
  // out_offset. Other requests, with or without a shape, must have a plain integer.
  if (shape != nullptr && shape->answer == AnswerKind::kMultiSz
          ? !(r.is_null() || (r.is_object() && r.contains("out_offset") && r["out_offset"].is_number_integer()))
          : !r.is_number_integer())
    return "returned does not fit request " + std::to_string(call->request);
  return std::nullopt;
}

std::optional<Unreadable> ReadTrace(const std::wstring& path, std::vector<Call>* calls) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Unreadable{0, "cannot be opened: " + WindowsError(GetLastError())};
  std::string text;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
  CloseHandle(file);
  std::size_t start = 0, number = 0;
  std::uint64_t lastSeq = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string lineText = text.substr(start, end - start);
    start = end + 1;
    ++number;
    const Json line = Json::parse(lineText, nullptr, /*allow_exceptions=*/false);
    if (line.is_discarded()) return Unreadable{number, "not a JSON value"};
    if (number == 1) {
      if (!line.is_object() || !line.contains("format") || line["format"] != trace::kTraceFormat)
        return Unreadable{number,
                          std::string("not a trace: the first line names no format \"") + trace::kTraceFormat + "\""};
      continue;
    }
    Call call;
    call.line = number;
    std::optional<std::string> reason;
    try {
      reason = ReadCall(line, &call);
    } catch (const nlohmann::json::exception&) {  // a field of the wrong type that the checks let by
      reason = "a field has the wrong type";
    }
    if (reason) return Unreadable{number, *reason};
    // seq has to rise strictly, but gaps are fine: 1, 2, 5 passes and 2, 2 does not. Starting
    // lastSeq at 0 works because ReadCall refuses a seq of 0.
    if (call.seq <= lastSeq)
      return Unreadable{number, "seq " + std::to_string(call.seq) + " after " + std::to_string(lastSeq)};
    lastSeq = call.seq;
    calls->push_back(std::move(call));
  }
  if (number == 0) return Unreadable{1, "empty file, not a trace"};
  return std::nullopt;
}

struct Options {
  std::wstring modulePath, library, description;
  bool libraryGiven = false, descriptionGiven = false;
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
  // A null in for this request names no library or printer to depend on, so it is replayed without
  // either option.
  if (call.request != OUPM_REQ_AUTO_CONFIGURE || call.in.is_null()) return "";
  if (call.in["printer_handle"].get<bool>()) return "1003 read the host's printer, which is not here";
  if (!o.libraryGiven || !o.descriptionGiven)
    return "1003 depends on the option library and the printer: replayed only with --library and --description";
  return "";
}

// Rebuilds one call in this process's memory and brings the answer back to the form the trace
// uses, so that Replay can compare the two directly. It expects a call that passed ReadCall and
// WhySkipped. Pointer fields that need a live value get one before the call; afterwards they are
// zeroed in the copy, and what they point to is described in pointsTo.
Replayed Reissue(const LoadedModule& module, const Call& call, const Options& o) {
  // Used for a code without a shape: no in, width 0, no pointers. Such a call is still made, and
  // is expected to write nothing.
  static constexpr trace::RequestShape kUnrouted = {.code = 0,
                                                    .name = "",
                                                    .in = InKind::kNone,
                                                    .inLabel = "",
                                                    .inMeaning = "",
                                                    .width = 0,
                                                    .answer = AnswerKind::kNumber};
  const trace::RequestShape* found = trace::ShapeOf(call.request);
  const trace::RequestShape& shape = found != nullptr ? *found : kUnrouted;
  // Everything in points at these, which live until the call returns.
  std::string text1, text2;
  // Both halves start as null, so a null recorded in the pair is sent as a null pointer, while an
  // empty string is sent as an address.
  const char* pair[2] = {};
  std::vector<char> multiSz;
  std::uint32_t capacity = 0;
  OupmAutoConfigRequest request = {};
  std::string library = ToModule(o.library), description = ToModule(o.description);
  OupmOptionPair room[OUPM_MAX_OPTION_PAIRS] = {};
  std::intptr_t in = 0;
  const Json& v = call.in;
  if (shape.in == InKind::kCode) {
    in = static_cast<std::intptr_t>(v.get<std::int64_t>());
  } else if (!v.is_null()) {
    switch (shape.in) {
      case InKind::kText:
        text1 = ModuleString(v);
        in = reinterpret_cast<std::intptr_t>(text1.c_str());
        break;
      case InKind::kTextPair:
        if (!v[0].is_null()) text1 = ModuleString(v[0]), pair[0] = text1.c_str();
        if (!v[1].is_null()) text2 = ModuleString(v[1]), pair[1] = text2.c_str();
        in = reinterpret_cast<std::intptr_t>(pair);
        break;
      case InKind::kCapacity:
        capacity = v.get<std::uint32_t>();
        in = reinterpret_cast<std::intptr_t>(&capacity);
        break;
      case InKind::kSettings:
        for (const Json& s : v) {
          const std::string one = ModuleString(s);
          multiSz.insert(multiSz.end(), one.begin(), one.end());
          multiSz.push_back('\0');
        }
        // This extra zero byte ends the list: A=1 and B=2 become A=1, 0, B=2, 0, 0. An empty list
        // is a single zero byte, which differs from the null pointer sent for a null in.
        multiSz.push_back('\0');
        in = reinterpret_cast<std::intptr_t>(multiSz.data());
        break;
      case InKind::kAutoConfig:
        request.size = v["size"].get<std::uint32_t>();
        // The recorded path is the recording machine's; an empty or missing
        // one stays so, since the module treats it apart.
        if (v["library_path"].is_null())
          request.libraryPath = nullptr;
        else if (v["library_path"].get<std::string>().empty())
          request.libraryPath = "";
        else
          request.libraryPath = library.c_str();
        request.hostContext = description.data();
        in = reinterpret_cast<std::intptr_t>(&request);
        break;
      default:
        break;
    }
  }
  alignas(16) std::uint8_t out[kOutSize];
  // Guard bytes go over the whole buffer first and the recorded bytes over its front. For a code
  // without a shape before is empty, so the guard bytes alone show whether the module wrote
  // anything.
  client::FillWithCanary(out, sizeof out);
  std::memcpy(out, call.before.data(), call.before.size());
  const trace::PointerSlots slots = found != nullptr ? trace::PointerSlotsOf(shape.answer) : trace::PointerSlots{};
  // The trace's zeroed pointer fields stand for the host's values: where the
  // module wrote null over one, it was not null before.
  for (std::uint32_t i = 0; i < slots.count; ++i) {
    // points_to is keyed by the slot's offset in decimal, so the slot at offset 8 is looked up as
    // "8". Only a recorded null leads to the guard bytes below.
    const std::string key = std::to_string(slots.offsets[i]);
    if (call.pointsTo.is_object() && call.pointsTo.contains(key) && call.pointsTo[key].is_null() &&
        slots.offsets[i] + sizeof(void*) <= call.before.size())
      std::memset(out + slots.offsets[i], client::kCanary, sizeof(void*));
  }
  // The recorded address is of no use in this process, so the module is given room as the array to
  // write its pairs to.
  if (shape.answer == AnswerKind::kAutoConfig) {
    OupmOptionPair* pairs = room;
    std::memcpy(out + offsetof(OupmAutoConfigResult, pairs), &pairs, sizeof pairs);
  }
  std::uint8_t rawBefore[trace::kWidestAnswer] = {};
  // Taken after the patches above, so the later comparison shows what the call changed and not
  // what was put in here.
  std::memcpy(rawBefore, out, call.before.size());
  Replayed r;
  const std::intptr_t returned = module.Call(call.request, call.model, in, out);
  if (found == nullptr) {
    const std::size_t written = client::WrittenPrefix(out, sizeof out);
    if (written != 0) r.after.assign(out, out + written);  // the trace says nothing is written
  } else {
    r.after.assign(out, out + call.after.size());
    // The trace holds zeros in pointer fields; clearing them here keeps addresses out of the byte
    // comparison. The raw values are still in out for the steps below.
    for (std::uint32_t i = 0; i < slots.count; ++i)
      if (slots.offsets[i] + sizeof(void*) <= r.after.size()) std::memset(&r.after[slots.offsets[i]], 0, sizeof(void*));
  }
  if (found != nullptr && call.after.size() == shape.width) {
    if (shape.answer == AnswerKind::kAutoConfig) {
      OupmAutoConfigResult result;
      std::memcpy(&result, out, sizeof result);
      // Holds the count to the range 0 to 4 before it indexes room: -1 becomes 0 and 7 becomes 4.
      const int count = result.pairCount < 0 ? 0 : result.pairCount > 4 ? 4 : result.pairCount;
      Json pairs = Json::array();
      for (int i = 0; i < count; ++i)
        pairs.push_back({room[i].keyword == nullptr ? Json(nullptr) : Json(FromModule(room[i].keyword)),
                         room[i].option == nullptr ? Json(nullptr) : Json(FromModule(room[i].option))});
      r.pointsTo = {{std::to_string(offsetof(OupmAutoConfigResult, pairs)), {{"pairs", pairs}}}};
    } else {
      // A module handle is the address the image is loaded at, and the image's own PE header gives
      // its size: start 0x180000000 and size 0x9000 end at 0x180009000. FollowPointer is given
      // that range along with the pointer.
      const auto* image = reinterpret_cast<const std::uint8_t*>(module.handle());
      const auto imageStart = reinterpret_cast<std::uintptr_t>(image);
      const std::uintptr_t imageEnd =
          imageStart + reinterpret_cast<const IMAGE_NT_HEADERS64*>(
                           image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew)
                           ->OptionalHeader.SizeOfImage;
      for (std::uint32_t i = 0; i < slots.count; ++i) {
        const std::uint32_t at = slots.offsets[i];
        std::uintptr_t pointer = 0;
        std::memcpy(&pointer, out + at, sizeof pointer);
        // The comparison with rawBefore tells FollowPointer whether the call changed the slot,
        // since a value left from before the call is not the module's answer. A slot it turns down
        // gets no entry.
        if (!trace::FollowPointer(std::memcmp(rawBefore + at, out + at, sizeof pointer) != 0, pointer, imageStart,
                                  imageEnd))
          continue;
        Json& entry = r.pointsTo[std::to_string(at)];
        if (pointer == 0) {
          entry = nullptr;
        } else if (shape.answer == AnswerKind::kRuleTable) {
          const auto* rows = reinterpret_cast<const OupmTextFieldRule*>(pointer);
          std::size_t count = 0;
          while (rows[count].key != 0) ++count;
          // count + 1 takes in the closing row with key 0: two rules are written as three rows, so
          // a change in the rest of the closing row shows too.
          entry = {{"rows", Hex(reinterpret_cast<const std::uint8_t*>(rows), (count + 1) * sizeof *rows)}};
        } else {
          entry = {{"text", FromModule(reinterpret_cast<const char*>(pointer))}};
        }
      }
    }
  }
  // An address inside out is turned into its distance from the start, so out + 5 gives 5 wherever
  // the buffer lies, and a null return stays null. Other returns are kept as a signed number.
  if (found != nullptr && shape.answer == AnswerKind::kMultiSz)
    r.returned = returned == 0 ? Json(nullptr) : Json{{"out_offset", returned - reinterpret_cast<std::intptr_t>(out)}};
  else
    r.returned = static_cast<std::int64_t>(returned);
  return r;
}

// Compared without regard to key order.
bool Same(const Json& a, const Json& b) { return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump()); }

// A text keeps its quotes in dump, so the text "null" prints differently from a real null.
std::string Shown(const Json& v) { return v.is_null() ? "null" : v.dump(); }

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
  if (positional.empty()) return BadInput("replay needs a trace file (see replay --help)");
  const std::wstring tracePath = positional[0];
  std::vector<Call> calls;
  if (const auto unreadable = ReadTrace(tracePath, &calls)) {
    std::fprintf(stderr, "%s:%zu: %s\n", Utf8(tracePath).c_str(), unreadable->line, unreadable->reason.c_str());
    return kExitUnreadable;
  }
  LoadedModule own;
  const LoadedModule* module = &context.module;
  if (moduleGiven) {
    if (!own.Load(o.modulePath)) {
      if (own.exportMissing()) return Failed(Utf8(o.modulePath) + " has no " OUPM_EXPORT_NAME " export");
      return FailedWith("cannot load module " + Utf8(o.modulePath), own.error());
    }
    module = &own;
  }

  std::size_t same = 0, different = 0;
  Json differences = Json::array(), skipped = Json::array();
  for (const Call& call : calls) {
    if (const std::string why = WhySkipped(call, o); !why.empty()) {
      skipped.push_back({{"seq", call.seq}, {"request", call.request}, {"reason", why}});
      continue;
    }
    const Replayed r = Reissue(*module, call, o);
    // One call can add up to three differences but counts once: comparing the length before and
    // after the checks decides between same and different. Together with the skipped calls the two
    // counts add up to calls.size().
    const std::size_t before = differences.size();
    const auto differ = [&](const char* what, const Json& recorded, const Json& now) {
      differences.push_back(
          {{"seq", call.seq}, {"request", call.request}, {"what", what}, {"trace", recorded}, {"module", now}});
    };
    if (r.after != call.after)
      differ(call.hasOut ? "out_after" : "out_written",
             call.hasOut ? Json(Hex(call.after.data(), call.after.size())) : Json(nullptr),
             Hex(r.after.data(), r.after.size()));
    if (!Same(r.pointsTo, call.pointsTo)) differ("points_to", call.pointsTo, r.pointsTo);
    if (!Same(r.returned, call.returned)) differ("returned", call.returned, r.returned);
    (differences.size() == before ? same : different) += 1;
  }

  const std::string modulePath = Utf8(module->path());
  if (context.json) {
    PrintJson({{"trace", Utf8(tracePath)},
               {"module", modulePath},
               {"calls", calls.size()},
               {"same", same},
               {"different", different},
               {"skipped", skipped.size()},
               {"skipped_calls", skipped},
               {"differences", differences}});
  } else {
    for (const Json& d : differences)
      std::printf("seq %s: request %s: %s differs: trace %s, module %s\n", d["seq"].dump().c_str(),
                  d["request"].dump().c_str(), d["what"].get<std::string>().c_str(), Shown(d["trace"]).c_str(),
                  Shown(d["module"]).c_str());
    for (const Json& s : skipped)
      std::printf("seq %s: request %s: skipped: %s\n", s["seq"].dump().c_str(), s["request"].dump().c_str(),
                  s["reason"].get<std::string>().c_str());
    std::printf("%zu calls against %s: %zu same, %zu different, %zu skipped\n", calls.size(), modulePath.c_str(), same,
                different, skipped.size());
  }
  // Skipped calls do not count as different, so a trace whose calls are all skipped also exits
  // with kExitOk.
  return different == 0 ? kExitOk : kExitDifferent;
}

constexpr HostCommand kReplayCommand = {
    "replay",
    "TRACE [--module DLL] [--library PATH --description PATH]",
    "re-issue the calls of a trace and report every answer that differs",
    "  TRACE               a trace the tracing proxy (bin\\trace\\dezariz.dll) wrote: its calls are\n"
    "                      asked again in order, in rebuilt from the record and out pre-filled with\n"
    "                      out_before; out_after, what its pointers point to and returned are compared\n"
    "  --module DLL        the module to replay against (default: the one --module before the\n"
    "                      command names, or dezariz.dll beside this program)\n"
    "  --library PATH      the option library for request 1003, which is skipped without it\n"
    "  --description PATH  the printer description the stand-in option library reads, for 1003\n"
    "  Prints one line per difference, naming seq and the request, then a summary. Exits 0 when\n"
    "  every replayed call matches, 1 when any differs, 2 when the trace is unreadable (one\n"
    "  'TRACE:LINE: reason' line on stderr).\n",
    "replay session.jsonl --module build\\win64-clang\\bin\\dezariz.dll",
    Replay};
DEZARIZ_HOST_COMMAND(kReplayCommand);

}  // namespace
}  // namespace host
