// query: any request, with its answer decoded from the out bytes it wrote.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "autoconfig/host_records.h"
#include "host/answer.h"
#include "host/command.h"
#include "host/host_requests.h"
#include "host/multi_sz.h"
#include "plugin/rule_tables.h"

namespace host {
namespace {

constexpr std::uint8_t kCanary = 0xA5;
constexpr std::size_t kOutSize = 4096;

struct QueryCall {
  const LoadedModule& module;
  std::int32_t request;
  std::uint32_t model;
  bool hasIn;
  std::string in;
};

// The host's out buffer, pre-filled so that the bytes the module wrote show.
struct OutBuffer {
  std::uint8_t bytes[kOutSize];
  OutBuffer() { std::memset(bytes, kCanary, sizeof bytes); }
  std::size_t Written() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < kOutSize; ++i)
      if (bytes[i] != kCanary) n = i + 1;
    return n;
  }
  template <typename T>
  T As() const {
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
};

bool ParseNumber(const std::string& text, long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtoll(text.c_str(), &end, 0);
  return *end == '\0';
}

std::intptr_t Invoke(const QueryCall& q, std::intptr_t in, OutBuffer& out, Answer&) {
  return q.module.Call(q.request, q.model, in, out.bytes);
}

void NumberAnswer(const QueryCall& q, std::intptr_t in, int width, Answer& a) {
  OutBuffer out;
  Invoke(q, in, out, a);
  const std::size_t written = out.Written();
  a.Number("bytes written", written);
  if (written == 0) {
    a.Raw("answer", "null");
    return;
  }
  std::uint32_t value = 0;
  std::memcpy(&value, out.bytes, width);
  a.Number("answer", value);
}

void TextAnswer(const QueryCall& q, std::intptr_t in, Answer& a) {
  OutBuffer out;
  Invoke(q, in, out, a);
  a.Number("bytes written", out.Written());
  a.Text("answer", out.Written() ? reinterpret_cast<const char*>(out.bytes) : nullptr);
}

struct Decoder {
  std::int32_t code;
  const char* what;
  const char* in;  // what --in carries, or "" when the request reads nothing
  bool (*run)(const QueryCall& q, Answer& a, std::string* error);
};

template <int Width>
bool Plain(const QueryCall& q, Answer& a, std::string*) {
  NumberAnswer(q, 0, Width, a);
  return true;
}

template <int Width>
bool WithText(const QueryCall& q, Answer& a, std::string*) {
  NumberAnswer(q, reinterpret_cast<std::intptr_t>(q.in.c_str()), Width, a);
  return true;
}

bool PlainText(const QueryCall& q, Answer& a, std::string*) {
  TextAnswer(q, 0, a);
  return true;
}

bool Supported(const QueryCall& q, Answer& a, std::string* error) {
  long long code = 0;
  if (!ParseNumber(q.in, &code)) return *error = "--in must be a request code for request 0", false;
  a.Number("tested code", static_cast<std::uint32_t>(code));
  NumberAnswer(q, static_cast<std::intptr_t>(static_cast<std::uint32_t>(code)), 4, a);
  return true;
}

bool KeywordPair(const QueryCall& q, Answer& a, std::string* error) {
  const std::size_t comma = q.in.find(',');
  if (comma == std::string::npos) return *error = "--in must be FIRST,SECOND for request 7", false;
  const std::string first = q.in.substr(0, comma), second = q.in.substr(comma + 1);
  const char* pair[] = {first.c_str(), second.c_str()};
  NumberAnswer(q, reinterpret_cast<std::intptr_t>(pair), 2, a);
  return true;
}

bool LibraryInfo(const QueryCall& q, Answer& a, std::string*) {
  OutBuffer out;
  dezariz::OptionLibraryInfo record;
  std::memset(&record, kCanary, sizeof record);
  record.size = sizeof record;
  std::memcpy(out.bytes, &record, sizeof record);
  Invoke(q, 0, out, a);
  bool filled = false;  // the module fills all three pointers or none
  for (std::size_t i = offsetof(dezariz::OptionLibraryInfo, libraryFileName); i < 16; ++i)
    filled |= out.bytes[i] != kCanary;
  std::memcpy(&record, out.bytes, sizeof record);
  a.Raw("filled", filled ? "true" : "false");
  if (filled) {
    a.Text("libraryFileName", record.libraryFileName);
    a.Text("objectId", record.objectId);
    a.Text("extraText", record.extraText);
  }
  return true;
}

bool AutoConfig(const QueryCall& q, Answer& a, std::string* error) {
  if (!q.hasIn) return *error = "--in must be the option library's full path for request 1003", false;
  const AutoConfigOutcome outcome = AutoConfigure(q.module, q.model, q.in, nullptr, nullptr);
  const dezariz::AutoConfigResult& result = outcome.result;
  const dezariz::OptionPair* pairs = outcome.pairs;
  a.Number("pairCount", static_cast<std::uint32_t>(result.pairCount));
  std::string list = "[";
  for (int i = 0; i < result.pairCount && i < 4; ++i)
    list += (i ? ", " : "") + std::string("{\"keyword\": ") + JsonQuote(pairs[i].keyword) +
            ", \"option\": " + JsonQuote(pairs[i].option) + "}";
  a.Raw("pairs", list + "]");
  a.Text("networkAddress", result.networkAddress);
  a.Text("communityName", result.communityName);
  a.Number("snmpVersion", static_cast<std::uint32_t>(result.snmpVersion));
  return true;
}

bool RuleTable(const QueryCall& q, Answer& a, std::string*) {
  OutBuffer out;
  Invoke(q, 0, out, a);
  a.Number("bytes written", out.Written());
  const auto* row = out.As<const dezariz::TextFieldRule*>();
  if (row == nullptr) {
    a.Raw("rows", "null");
    return true;
  }
  std::string list = "[";
  for (bool first = true; row->key != 0; ++row, first = false) {
    char item[160];
    std::snprintf(item, sizeof item,
                  "%s{\"key\": %u, \"word1\": \"0x%02X\", \"word2\": \"0x%02X\", \"least\": %u, \"greatest\": %u}",
                  first ? "" : ", ", row->key, row->ruleWord1, row->ruleWord2, row->leastChars,
                  row->greatestChars);
    list += item;
  }
  a.Raw("rows", list + "]");
  return true;
}

bool FeatureList(const QueryCall& q, Answer& a, std::string* error) {
  long long capacity = 3072;
  if (q.hasIn && (!ParseNumber(q.in, &capacity) || capacity < 0 || capacity > 0xFFFFFFFFll))
    return *error = "--in must be the buffer capacity in bytes for request 1006", false;
  const std::uint32_t cap = static_cast<std::uint32_t>(capacity);
  OutBuffer out;
  const std::intptr_t returned = Invoke(q, reinterpret_cast<std::intptr_t>(&cap), out, a);
  a.Number("capacity", cap);
  a.Raw("copied", returned != 0 ? "true" : "false");
  a.Number("bytes written", out.Written());
  a.Raw("keywords", out.Written() ? MultiSzJson(reinterpret_cast<const char*>(out.bytes)) : "null");
  return true;
}

bool Picture(const QueryCall& q, Answer& a, std::string* error) {
  std::vector<char> settings;
  if (!SettingsToMultiSz(q.in, &settings, error)) return false;
  OutBuffer out;
  const std::intptr_t returned =
      Invoke(q, reinterpret_cast<std::intptr_t>(q.hasIn ? settings.data() : nullptr), out, a);
  a.Raw("settings", q.hasIn ? MultiSzJson(settings.data()) : "null");
  a.Number("bitmap", out.Written() ? out.As<std::uint32_t>() : 0);
  a.Number("returned", static_cast<std::uint64_t>(returned));
  return true;
}

const Decoder kDecoders[] = {
    {0, "is a request supported", "CODE", Supported},
    {1, "model identifier by product name", "NAME", WithText<2>},
    {2, "first text of string pair 1", "", PlainText},
    {3, "does the input differ from pair 1's second text", "TEXT", WithText<4>},
    {4, "number for an option keyword", "KEYWORD", WithText<2>},
    {7, "number for a keyword pair", "FIRST,SECOND", KeywordPair},
    {102, "model attribute word A", "", Plain<2>},
    {103, "model attribute word B", "", Plain<2>},
    {105, "model attribute word C", "", Plain<2>},
    {108, "announced by request 0, answered by nobody", "", Plain<4>},
    {109, "model attribute word D", "", Plain<2>},
    {400, "text of feature 1", "", PlainText},
    {450, "number of feature 1", "", Plain<4>},
    {600, "first text of string pair 2", "", PlainText},
    {601, "does the input equal pair 2's second text", "TEXT", WithText<4>},
    {605, "option-source interface value", "", Plain<4>},
    {1001, "model feature mask", "", Plain<4>},
    {1002, "option library information", "", LibraryInfo},
    {1003, "auto-configuration through the option library", "LIBRARY-PATH", AutoConfig},
    {1004, "text-field rule table A", "", RuleTable},
    {1005, "text-field rule table B", "", RuleTable},
    {1006, "picture feature list", "CAPACITY", FeatureList},
    {1007, "picture identifier", "KEYWORD=OPTION,...", Picture},
};

int Query(const CommandContext& context) {
  const auto& args = context.args;
  if (args.empty()) return UsageError("query needs a request code (see --help)");
  long long code = 0;
  if (!ParseNumber(Narrow(args[0]), &code)) return UsageError("'" + Narrow(args[0]) + "' is not a request code");
  const Decoder* decoder = nullptr;
  for (const Decoder& d : kDecoders)
    if (d.code == code) decoder = &d;
  if (decoder == nullptr) {
    std::string known;
    for (const Decoder& d : kDecoders) known += (known.empty() ? "" : " ") + std::to_string(d.code);
    return UsageError("unknown request " + std::to_string(code) + " (known: " + known + ")");
  }
  QueryCall q{context.module, static_cast<std::int32_t>(code), 8742, false, {}};
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == L"--model" && i + 1 < args.size()) {
      long long model = 0;
      if (!ParseNumber(Narrow(args[++i]), &model) || model < 0 || model > 0xFFFFFFFFll)
        return UsageError("--model needs a number");
      q.model = static_cast<std::uint32_t>(model);
    } else if (args[i] == L"--in" && i + 1 < args.size()) {
      q.hasIn = true;
      q.in = Narrow(args[++i]);
    } else {
      return UsageError("unexpected argument '" + Narrow(args[i]) + "' for query");
    }
  }
  if (decoder->in[0] != '\0' && !q.hasIn && code != 1006 && code != 1007)
    return UsageError("request " + std::to_string(code) + " needs --in " + decoder->in);
  Answer answer;
  answer.Number("request", static_cast<std::uint32_t>(q.request));
  answer.Text("meaning", decoder->what);
  answer.Number("model", q.model);
  std::string error;
  if (!decoder->run(q, answer, &error)) return UsageError(error);
  PrintAnswer(answer, context.json);
  return 0;
}

constexpr HostCommand kQueryCommand = {
    "query", "REQUEST [--model ID] [--in VALUE]",
    "any request, answer decoded (default model 8742)", Query};
DEZARIZ_HOST_COMMAND(kQueryCommand);

}  // namespace
}  // namespace host
