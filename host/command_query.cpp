// query: any request, with its answer decoded from the out bytes it wrote.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/canary.h"
#include "client/request_shapes.h"
#include "host/command.h"
#include "host/host_requests.h"
#include "host/known_requests.h"
#include "host/multi_sz.h"
#include "host/record.h"
#include "host/text.h"

namespace host {
namespace {

// Sends one request code to the module and prints what came back: the in value, the bytes written,
// the return value and the decoded answer. Query looks the code up in Decoders(), a list built
// once from the shape table, checks the options against that entry, fills a QueryCall and runs the
// entry's decode function. That function builds in, has the call made and fills a Decoded, or sets
// the error and returns false. The same list feeds RequestHelp and KnownRequests, so help, listing
// and decoding agree on the codes.
constexpr std::size_t kOutSize = 4096;

// Everything a decode function needs for one call. It only refers to the module, and decoders pass
// pointers into its text, so it has to outlive the call.
struct QueryCall {
  const LoadedModule& module;
  std::int32_t request;
  std::uint32_t model;
  // Tells an absent --in from an empty one, since both leave inText empty.
  bool hasIn;
  std::wstring inText;  // as given
  std::string in;       // in the module's code page
  std::size_t width;    // of a number answer
};

// The host's out buffer, pre-filled so that the bytes the module wrote show.
struct OutBuffer {
  std::uint8_t bytes[kOutSize];
  OutBuffer() { client::FillWithCanary(bytes, sizeof bytes); }
  std::size_t Written() const { return client::WrittenPrefix(bytes, sizeof bytes); }
  template <typename T>
  T As() const {
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
};

// What a decoder hands back: the in value as data, the answer, the return value.
struct Decoded {
  Json in = nullptr;
  Json answer = nullptr;
  Json written = 0;  // null where the host reads a record field by field (1003)
  std::intptr_t returned = 0;
};

// Copies width bytes into a zeroed 32-bit value, so width may be at most 4. An answer of 0 is
// reported as 0 while untouched bytes leave answer null, which is why the count is tested and not
// the value.
Decoded NumberAnswer(const QueryCall& q, std::intptr_t in, std::size_t width) {
  OutBuffer out;
  Decoded d;
  d.returned = q.module.Call(q.request, q.model, in, out.bytes);
  d.written = out.Written();
  if (out.Written() != 0) {
    std::uint32_t value = 0;
    std::memcpy(&value, out.bytes, width);
    d.answer = value;
  }
  return d;
}

Decoded TextAnswer(const QueryCall& q, std::intptr_t in) {
  OutBuffer out;
  Decoded d;
  d.returned = q.module.Call(q.request, q.model, in, out.bytes);
  d.written = out.Written();
  // Taken before the terminator is stored, as that store changes the last byte and would make an
  // untouched buffer look written.
  const bool any = out.Written() != 0;
  out.bytes[kOutSize - 1] = '\0';
  if (any) d.answer = ModuleText(reinterpret_cast<const char*>(out.bytes));
  return d;
}

using DecodeFn = bool (*)(const QueryCall& q, Decoded* d, std::string* error);

// Query reads request.in and inRequired together: an empty request.in refuses --in, inRequired
// demands it, and the remaining entries work with or without it.
struct Decoder {
  KnownRequest request;
  std::size_t width;  // of a number answer
  bool inRequired;
  DecodeFn run;
};

bool Plain(const QueryCall& q, Decoded* d, std::string*) {
  *d = NumberAnswer(q, 0, q.width);
  return true;
}

bool WithText(const QueryCall& q, Decoded* d, std::string*) {
  *d = NumberAnswer(q, reinterpret_cast<std::intptr_t>(q.in.c_str()), q.width);
  d->in = Utf8(q.inText);
  return true;
}

bool PlainText(const QueryCall& q, Decoded* d, std::string*) {
  *d = TextAnswer(q, 0);
  return true;
}

// Here in carries the number itself and not an address; 1003 arrives as the value 1003.
bool Supported(const QueryCall& q, Decoded* d, std::string* error) {
  long long code = 0;
  if (!ParseNumber(q.inText, INT32_MIN, INT32_MAX, &code))
    return *error = "query 0: --in must be a request code, not '" + Utf8(q.inText) + "'", false;
  *d = NumberAnswer(q, static_cast<std::intptr_t>(code), q.width);
  d->in = code;
  return true;
}

bool KeywordPair(const QueryCall& q, Decoded* d, std::string* error) {
  // Only the first comma splits: A,B,C is sent as A and B,C. An empty half is allowed, so 'A,'
  // sends A and an empty text.
  const std::size_t comma = q.in.find(',');
  if (comma == std::string::npos)
    return *error = "query 7: --in must be FIRST,SECOND, not '" + Utf8(q.inText) + "'", false;
  const std::string first = q.in.substr(0, comma), second = q.in.substr(comma + 1);
  // The pair points into first and second, which must therefore live until NumberAnswer has
  // returned.
  const char* pair[] = {first.c_str(), second.c_str()};
  *d = NumberAnswer(q, reinterpret_cast<std::intptr_t>(pair), q.width);
  d->in = Json::array({FromModule(first.c_str()), FromModule(second.c_str())});
  return true;
}

bool LibraryInfo(const QueryCall& q, Decoded* d, std::string*) {
  OutBuffer out;
  OupmOptionLibraryInfo record;
  client::FillWithCanary(&record, sizeof record);
  // The size is set after the fill, which would overwrite it, because the module receives this
  // record through out. The pointer fields keep the guard byte and so show whether the module set
  // them.
  record.size = sizeof record;
  std::memcpy(out.bytes, &record, sizeof record);
  d->returned = q.module.Call(q.request, q.model, std::intptr_t{0}, out.bytes);
  // The size field is the host's own; only what changed after it is the answer.
  bool filled = false;  // the module fills all three pointers or none
  for (std::size_t i = offsetof(OupmOptionLibraryInfo, libraryFileName); i < sizeof record; ++i)
    filled |= out.bytes[i] != client::kCanary;
  d->written = filled ? client::WrittenPrefix(out.bytes, sizeof out.bytes) : 0;
  std::memcpy(&record, out.bytes, sizeof record);
  if (filled)
    d->answer = {{"library_file_name", ModuleText(record.libraryFileName)},
                 {"object_id", ModuleText(record.objectId)},
                 {"extra_text", ModuleText(record.extraText)}};
  return true;
}

// The call is made inside AutoConfigure, so there is no out buffer here to count and written
// becomes null. The library path shown as in is the one in the outcome, not q.in.
bool AutoConfig(const QueryCall& q, Decoded* d, std::string*) {
  const AutoConfigOutcome outcome = AutoConfigure(q.module, q.model, q.in, nullptr, nullptr);
  d->in = FromModule(outcome.libraryPath.c_str());
  d->written = nullptr;
  d->answer = outcome.ResultJson();
  return true;
}

bool RuleTable(const QueryCall& q, Decoded* d, std::string*) {
  OutBuffer out;
  d->returned = q.module.Call(q.request, q.model, std::intptr_t{0}, out.bytes);
  d->written = out.Written();
  // Nothing written or a null pointer leaves answer null, a table whose first key is 0 gives an
  // empty array, and two rows before the 0 key give two objects.
  if (out.Written() == 0) return true;
  const auto* row = out.As<const OupmTextFieldRule*>();
  if (row == nullptr) return true;
  d->answer = Json::array();
  for (; row->key != 0; ++row)
    d->answer.push_back({{"key", row->key},
                         {"rule_word1", row->ruleWord1},
                         {"rule_word2", row->ruleWord2},
                         {"least_chars", row->leastChars},
                         {"greatest_chars", row->greatestChars}});
  return true;
}

bool FeatureList(const QueryCall& q, Decoded* d, std::string* error) {
  // Without --in the capacity is OUPM_MULTISZ_CAPACITY; a given one is held to kOutSize so that
  // the module is not told of more room than out has.
  long long capacity = OUPM_MULTISZ_CAPACITY;
  if (q.hasIn && !ParseNumber(q.inText, 0, kOutSize, &capacity))
    return *error = "query 1006: --in must be the buffer capacity in bytes, 0 to " + std::to_string(kOutSize) +
                    ", not '" + Utf8(q.inText) + "'",
           false;
  const std::uint32_t cap = static_cast<std::uint32_t>(capacity);
  OutBuffer out;
  d->returned = q.module.Call(q.request, q.model, &cap, out.bytes);
  d->in = cap;
  // Counted before the two zero bytes go in. Those end the list even when the module filled the
  // buffer, as a list of strings stops at an empty one.
  const std::size_t written = out.Written();
  d->written = written;
  out.bytes[kOutSize - 1] = out.bytes[kOutSize - 2] = '\0';
  d->answer = {{"copied", d->returned != 0},
               {"keywords", written != 0 ? MultiSzJson(reinterpret_cast<const char*>(out.bytes)) : Json(nullptr)}};
  return true;
}

bool Picture(const QueryCall& q, Decoded* d, std::string* error) {
  std::vector<char> settings;
  // An absent --in still goes through the conversion, but the module then gets null and not an
  // empty list.
  if (!SettingsToMultiSz(q.in, &settings, error)) return *error = "query 1007: " + *error, false;
  *d = NumberAnswer(q, reinterpret_cast<std::intptr_t>(q.hasIn ? settings.data() : nullptr), q.width);
  d->in = q.hasIn ? MultiSzJson(settings.data()) : Json(nullptr);
  return true;
}

using client::AnswerKind;
using client::InKind;

// How each shape is decoded: by what in is, then by what out receives.
DecodeFn DecoderOf(const client::RequestShape& shape) {
  // The kind of in is decided first because it sets what has to be built for the call: a request
  // with text in goes to WithText, and its answer kind is not looked at. Only requests with no in
  // reach the second switch.
  switch (shape.in) {
    case InKind::kCode:
      return Supported;
    case InKind::kText:
      return WithText;
    case InKind::kTextPair:
      return KeywordPair;
    case InKind::kAutoConfig:
      return AutoConfig;
    case InKind::kCapacity:
      return FeatureList;
    case InKind::kSettings:
      return Picture;
    case InKind::kNone:
      break;
  }
  switch (shape.answer) {
    case AnswerKind::kText:
      return PlainText;
    case AnswerKind::kLibraryInfo:
      return LibraryInfo;
    case AnswerKind::kRuleTable:
      return RuleTable;
    default:
      return Plain;
  }
}

// The decoders, one per row of the shape table, and 108, which request 0
// announces and nothing answers; in code order, as query's help lists them.
// Everything else the host says about requests (query's help, the session's
// list) is made from here.
const std::vector<Decoder>& Decoders() {
  static const std::vector<Decoder> decoders = [] {
    constexpr std::int32_t kAnnouncedOnly = 108;
    std::vector<Decoder> list;
    const auto add = [&](const KnownRequest& request, std::size_t width, bool inRequired, DecodeFn run) {
      list.push_back({request, width, inRequired, run});
    };
    for (const client::RequestShape& shape : client::kRequestShapes) {
      // 108 goes in just before the first larger code, which relies on the shape table being in
      // ascending order. With 105 then 109, it is added when 109 comes up; after that the last
      // code is no longer below 108, so it goes in once.
      if (shape.code > kAnnouncedOnly && (list.empty() || list.back().request.code < kAnnouncedOnly))
        add({kAnnouncedOnly, "announced by request 0, answered by nobody", "", ""}, 4, false, Plain);
      // Requests with a capacity or settings accept --in but have a fallback without it: a default
      // capacity or a null pointer.
      const bool inOptional =
          shape.in == InKind::kNone || shape.in == InKind::kCapacity || shape.in == InKind::kSettings;
      add({shape.code, shape.name, shape.inLabel, shape.inMeaning}, shape.width, !inOptional, DecoderOf(shape));
    }
    return list;
  }();
  return decoders;
}
// Any other code: the module has no handler, so out should stay untouched.
const Decoder kUnknownCode = {{0, "a code the host does not decode", "", ""}, 4, false, Plain};

int Query(const CommandContext& context) {
  std::wstring modelText, inText;
  bool modelGiven = false, inGiven = false;
  std::vector<std::wstring> positional;
  std::string error;
  if (!ParseArguments("query", context.args, {{L"--model", &modelText, &modelGiven}, {L"--in", &inText, &inGiven}}, 1,
                      &positional, &error))
    return BadInput(error);
  if (positional.empty()) return BadInput("query needs a request code (see query --help)");
  long long code = 0;
  if (!ParseNumber(positional[0], INT32_MIN, INT32_MAX, &code))
    return BadInput("query: '" + Utf8(positional[0]) + "' is not a request code (a 32-bit signed number)");
  const Decoder* decoder = &kUnknownCode;
  // A code without an entry keeps kUnknownCode, whose empty in label makes the check below refuse
  // --in.
  for (const Decoder& d : Decoders())
    if (d.request.code == code) decoder = &d;
  QueryCall q{context.module, static_cast<std::int32_t>(code), OUPM_MODEL_VELTRA_7720DN, inGiven, inText, {},
              decoder->width};
  if (modelGiven && !ParseModelId(modelText, &q.model, &error)) return BadInput("query: " + error);
  const std::string codeText = std::to_string(code);
  if (inGiven && decoder->request.in[0] == '\0') return BadInput("query: request " + codeText + " reads no --in");
  if (decoder->inRequired && !inGiven)
    return BadInput("query: request " + codeText + " needs --in " + decoder->request.in);
  // Has to run before the decoder, since the decoders that send text take it from q.in and not
  // from what was typed.
  if (!ArgumentToModule("query", "--in", inText, &q.in, &error)) return BadInput(error);

  Decoded d;
  if (!decoder->run(q, &d, &error)) return BadInput(error);
  Record r;
  r.Add("request", "request", q.request);
  r.Add("meaning", "meaning", decoder->request.what);
  r.Add("model_id", "model", q.model);
  r.Add("in", "in", d.in);
  r.Add("bytes_written", "bytes written", d.written);
  r.Add("returned", "returned", static_cast<std::int64_t>(d.returned));
  r.Add("answer", "answer", d.answer);
  PrintRecord(r, context.json);
  return kExitOk;
}

// The request list and what --in carries for each, as the table has them.
std::string RequestHelp() {
  std::string codes = "             ", ins;
  std::size_t line = codes.size();
  for (const Decoder& d : Decoders()) {
    const std::string code = std::to_string(d.request.code);
    // Wraps before a line would pass 100 columns: at 97 the code 1003 would reach 102, so it
    // starts a new line and line becomes 18.
    if (line + code.size() + 1 > 100) codes += "\n             ", line = 13;
    codes += " " + code;
    line += code.size() + 1;
    if (d.request.in[0] != '\0') {
      char row[160];
      std::snprintf(row, sizeof row, "              %-5s %-20s %s\n", code.c_str(), d.request.in, d.request.inMeaning);
      ins += row;
    }
  }
  return "  REQUEST     the request code, a 32-bit signed number: decimal (1003), hex after 0x (0x3EB) or\n"
         "              negative (-1). The host decodes the answers of\n" +
         codes +
         "\n              and asks any other code with in 0, showing what the module wrote (nothing)\n"
         "  --model ID  the model identifier, 0 to 65535, decimal or 0x hex (default 8742)\n"
         "  --in VALUE  what the request reads; the requests not listed here take no --in:\n" +
         ins +
         "  --          ends the options: every word after it is an argument\n"
         "  The out buffer is pre-filled with a guard byte, so 'bytes written' shows what the module wrote.\n";
}

}  // namespace

// Copies the request part of each decoder once and hands out that same list from then on, so
// references to it stay good while the program runs.
const std::vector<KnownRequest>& KnownRequests() {
  static const std::vector<KnownRequest> known = [] {
    std::vector<KnownRequest> list;
    for (const Decoder& d : Decoders()) list.push_back(d.request);
    return list;
  }();
  return known;
}

namespace {

constexpr HostCommand kQueryCommand = {"query",
                                       "REQUEST [--model ID] [--in VALUE]",
                                       "any request, its answer decoded from the bytes it wrote",
                                       "",
                                       "query 0 --in 1003 --model 8741",
                                       Query,
                                       true,
                                       RequestHelp};
DEZARIZ_HOST_COMMAND(kQueryCommand);

}  // namespace
}  // namespace host
