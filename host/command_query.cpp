// query: any request, with its answer decoded from the out bytes it wrote.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/canary.h"
#include "host/command.h"
#include "host/host_requests.h"
#include "host/multi_sz.h"
#include "host/record.h"
#include "host/text.h"

namespace host {
namespace {

constexpr std::size_t kOutSize = 4096;

struct QueryCall {
  const LoadedModule& module;
  std::int32_t request;
  std::uint32_t model;
  bool hasIn;
  std::wstring inText;  // as given
  std::string in;       // in the module's code page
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

Decoded NumberAnswer(const QueryCall& q, std::intptr_t in, int width) {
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
  const bool any = out.Written() != 0;
  out.bytes[kOutSize - 1] = '\0';
  if (any) d.answer = TextOrNull(FromModule(reinterpret_cast<const char*>(out.bytes)));
  return d;
}

struct Decoder {
  std::int32_t code;
  const char* what;
  const char* in;  // what --in carries, or "" when the request reads nothing
  bool inRequired;
  bool (*run)(const QueryCall& q, Decoded* d, std::string* error);
};

template <int Width>
bool Plain(const QueryCall& q, Decoded* d, std::string*) {
  *d = NumberAnswer(q, 0, Width);
  return true;
}

template <int Width>
bool WithText(const QueryCall& q, Decoded* d, std::string*) {
  *d = NumberAnswer(q, reinterpret_cast<std::intptr_t>(q.in.c_str()), Width);
  d->in = Utf8(q.inText);
  return true;
}

bool PlainText(const QueryCall& q, Decoded* d, std::string*) {
  *d = TextAnswer(q, 0);
  return true;
}

bool Supported(const QueryCall& q, Decoded* d, std::string* error) {
  long long code = 0;
  if (!ParseNumber(q.inText, 0, 0x7FFFFFFF, &code))
    return *error = "query 0: --in must be a request code, not '" + Utf8(q.inText) + "'", false;
  *d = NumberAnswer(q, static_cast<std::intptr_t>(code), 4);
  d->in = code;
  return true;
}

bool KeywordPair(const QueryCall& q, Decoded* d, std::string* error) {
  const std::size_t comma = q.in.find(',');
  if (comma == std::string::npos) return *error = "query 7: --in must be FIRST,SECOND", false;
  const std::string first = q.in.substr(0, comma), second = q.in.substr(comma + 1);
  const char* pair[] = {first.c_str(), second.c_str()};
  *d = NumberAnswer(q, reinterpret_cast<std::intptr_t>(pair), 2);
  d->in = Json::array({FromModule(first.c_str()), FromModule(second.c_str())});
  return true;
}

bool LibraryInfo(const QueryCall& q, Decoded* d, std::string*) {
  OutBuffer out;
  OupmOptionLibraryInfo record;
  client::FillWithCanary(&record, sizeof record);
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
    d->answer = {{"library_file_name", TextOrNull(FromModule(record.libraryFileName))},
                 {"object_id", TextOrNull(FromModule(record.objectId))},
                 {"extra_text", TextOrNull(FromModule(record.extraText))}};
  return true;
}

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
  long long capacity = OUPM_MULTISZ_CAPACITY;
  if (q.hasIn && !ParseNumber(q.inText, 0, kOutSize, &capacity))
    return *error = "query 1006: --in must be the buffer capacity in bytes, 0 to " + std::to_string(kOutSize), false;
  const std::uint32_t cap = static_cast<std::uint32_t>(capacity);
  OutBuffer out;
  d->returned = q.module.Call(q.request, q.model, &cap, out.bytes);
  d->in = cap;
  const std::size_t written = out.Written();
  d->written = written;
  out.bytes[kOutSize - 1] = out.bytes[kOutSize - 2] = '\0';
  d->answer = {{"copied", d->returned != 0},
               {"keywords", written != 0 ? MultiSzJson(reinterpret_cast<const char*>(out.bytes)) : Json(nullptr)}};
  return true;
}

bool Picture(const QueryCall& q, Decoded* d, std::string* error) {
  std::vector<char> settings;
  if (!SettingsToMultiSz(q.in, &settings, error)) return *error = "query 1007: " + *error, false;
  *d = NumberAnswer(q, reinterpret_cast<std::intptr_t>(q.hasIn ? settings.data() : nullptr), 4);
  d->in = q.hasIn ? MultiSzJson(settings.data()) : Json(nullptr);
  return true;
}

const Decoder kDecoders[] = {
    {OUPM_REQ_IS_SUPPORTED, "is a request supported", "CODE", true, Supported},
    {OUPM_REQ_MODEL_BY_NAME, "model identifier by product name", "NAME", true, WithText<2>},
    {OUPM_REQ_PAIR1_TEXT, "first text of string pair 1", "", false, PlainText},
    {OUPM_REQ_PAIR1_DIFFERS, "does the input differ from pair 1's second text", "TEXT", true, WithText<4>},
    {OUPM_REQ_KEYWORD_NUMBER, "number for an option keyword", "KEYWORD", true, WithText<2>},
    {OUPM_REQ_KEYWORD_PAIR_NUMBER, "number for a keyword pair", "FIRST,SECOND", true, KeywordPair},
    {OUPM_REQ_ATTRIBUTE_A, "model attribute word A", "", false, Plain<2>},
    {OUPM_REQ_ATTRIBUTE_B, "model attribute word B", "", false, Plain<2>},
    {OUPM_REQ_ATTRIBUTE_C, "model attribute word C", "", false, Plain<2>},
    {108, "announced by request 0, answered by nobody", "", false, Plain<4>},
    {OUPM_REQ_ATTRIBUTE_D, "model attribute word D", "", false, Plain<2>},
    {OUPM_REQ_FEATURE_TEXT, "text of feature 1", "", false, PlainText},
    {OUPM_REQ_FEATURE_NUMBER, "number of feature 1", "", false, Plain<4>},
    {OUPM_REQ_PAIR2_TEXT, "first text of string pair 2", "", false, PlainText},
    {OUPM_REQ_PAIR2_EQUALS, "does the input equal pair 2's second text", "TEXT", true, WithText<4>},
    {OUPM_REQ_OPTION_SOURCE_INTERFACE, "option-source interface value", "", false, Plain<4>},
    {OUPM_REQ_FEATURE_MASK, "model feature mask", "", false, Plain<4>},
    {OUPM_REQ_OPTION_LIBRARY_INFO, "option library information", "", false, LibraryInfo},
    {OUPM_REQ_AUTO_CONFIGURE, "auto-configuration through the option library", "LIBRARY-PATH", true, AutoConfig},
    {OUPM_REQ_RULE_TABLE_A, "text-field rule table A", "", false, RuleTable},
    {OUPM_REQ_RULE_TABLE_B, "text-field rule table B", "", false, RuleTable},
    {OUPM_REQ_PICTURE_FEATURES, "picture feature list", "CAPACITY", false, FeatureList},
    {OUPM_REQ_PICTURE_ID, "picture identifier", "KEYWORD=OPTION,...", false, Picture},
};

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
  if (!ParseNumber(positional[0], 0, 0x7FFFFFFF, &code))
    return BadInput("query: '" + Utf8(positional[0]) + "' is not a request code");
  const Decoder* decoder = nullptr;
  for (const Decoder& d : kDecoders)
    if (d.code == code) decoder = &d;
  if (decoder == nullptr) {
    std::string known;
    for (const Decoder& d : kDecoders) known += (known.empty() ? "" : " ") + std::to_string(d.code);
    return BadInput("query: unknown request " + std::to_string(code) + " (known: " + known + ")");
  }
  QueryCall q{context.module, static_cast<std::int32_t>(code), OUPM_MODEL_VELTRA_7720DN, inGiven, inText, {}};
  if (modelGiven && !ParseModelId(modelText, &q.model, &error)) return BadInput("query: " + error);
  if (inGiven && decoder->in[0] == '\0') return BadInput("query: request " + std::to_string(code) + " reads no --in");
  if (decoder->inRequired && !inGiven)
    return BadInput("query: request " + std::to_string(code) + " needs --in " + decoder->in);
  bool representable = true;
  q.in = ToModule(inText, &representable);
  if (!representable) return BadInput("query: --in has characters the ANSI code page cannot hold");

  Decoded d;
  if (!decoder->run(q, &d, &error)) return BadInput(error);
  Record r;
  r.Add("request", "request", q.request);
  r.Add("meaning", "meaning", decoder->what);
  r.Add("model_id", "model", q.model);
  r.Add("in", "in", d.in);
  r.Add("bytes_written", "bytes written", d.written);
  r.Add("returned", "returned", static_cast<std::int64_t>(d.returned));
  r.Add("answer", "answer", d.answer);
  PrintRecord(r, context.json);
  return kExitOk;
}

constexpr HostCommand kQueryCommand = {
    "query",
    "REQUEST [--model ID] [--in VALUE]",
    "any request, its answer decoded from the bytes it wrote",
    "  REQUEST     the request code: 0 1 2 3 4 7 102 103 105 108 109 400 450 600 601 605\n"
    "              1001 1002 1003 1004 1005 1006 1007\n"
    "  --model ID  the model identifier, 0 to 65535 (default 8742)\n"
    "  --in VALUE  what the request reads: a request code (0), a text (1 3 4 601), FIRST,SECOND (7),\n"
    "              the option library's path (1003), a capacity in bytes (1006, default 3072),\n"
    "              KEYWORD=OPTION,... (1007); requests that read nothing take no --in\n"
    "  The out buffer is pre-filled with a guard byte, so 'bytes written' shows what the module wrote.\n",
    "query 0 --in 1003 --model 8741",
    Query};
DEZARIZ_HOST_COMMAND(kQueryCommand);

}  // namespace
}  // namespace host
