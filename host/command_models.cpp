// models: the model queries for both models and an unknown identifier.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "client/canary.h"
#include "client/request_shapes.h"
#include "host/command.h"
#include "host/json.h"
#include "host/text.h"

namespace host {
namespace {

// Asks a module the same model queries for three columns, two models and one identifier outside
// them, and prints the answers side by side. kRows pairs each query with a function that asks it
// for one column, and Models runs that grid model by model for JSON and row by row for the table.
// Calls go through Number or Text, which pre-fill the out bytes, make the call and turn untouched
// bytes into null, so a missing answer stays apart from an answer of 0.
struct ModelColumn {
  const char* title;
  const char* productName;  // asked through request 1, null for the unknown model
  std::uint32_t id;
};

constexpr ModelColumn kModels[] = {
    {"Veltra 7720N", "Veltra 7720N", OUPM_MODEL_VELTRA_7720N},
    {"Veltra 7720DN", "Veltra 7720DN", OUPM_MODEL_VELTRA_7720DN},
    {"unknown (1234)", nullptr, 1234},
};

// One answer: a number as wide as the request's shape says, a text, or null
// when the module wrote nothing.
Json Number(const LoadedModule& m, std::int32_t request, std::uint32_t model, std::intptr_t in = 0) {
  // The request must have a row in the shape table, and its width may be at most 4, the room in
  // value below.
  const std::size_t width = client::FindRequestShape(request)->width;
  std::uint8_t out[8];
  client::FillWithCanary(out, sizeof out);
  m.Call(request, model, in, out);
  if (client::WrittenPrefix(out, sizeof out) == 0) return nullptr;
  // Starting from 0 leaves the upper bytes clear when the answer is narrower: the two bytes 34 12
  // become 0x1234, or 4660, on a little-endian machine.
  std::uint32_t value = 0;
  std::memcpy(&value, out, width);
  return value;
}

Json Text(const LoadedModule& m, std::int32_t request, std::uint32_t model) {
  std::uint8_t out[260];
  client::FillWithCanary(out, sizeof out);
  m.Call(request, model, std::intptr_t{0}, out);
  if (client::WrittenPrefix(out, sizeof out) == 0) return nullptr;
  // This comes after the WrittenPrefix check because it changes a byte itself; done earlier, it
  // could pass for something the module wrote. It also ends the text when the module filled all
  // 260 bytes.
  out[sizeof out - 1] = '\0';
  return ModuleText(reinterpret_cast<const char*>(out));
}

// Sends the address of the product name as in, with model 0, since the identifier is what is being
// asked for. A column without a name gets null and no call is made.
Json ModelByName(const LoadedModule& m, const ModelColumn& c) {
  if (c.productName == nullptr) return nullptr;
  return Number(m, OUPM_REQ_MODEL_BY_NAME, 0, reinterpret_cast<std::intptr_t>(c.productName));
}

struct Row {
  const char* key;    // JSON
  const char* label;  // table
  Json (*answer)(const LoadedModule&, const ModelColumn&);
};

// The code is a template argument so that each instance has the two-parameter signature
// Row::answer wants; Supports<108> asks about 108 for the column's model.
template <std::int32_t Code>
Json Supports(const LoadedModule& m, const ModelColumn& c) {
  return Number(m, OUPM_REQ_IS_SUPPORTED, c.id, Code);
}
template <std::int32_t Request>
Json Plain(const LoadedModule& m, const ModelColumn& c) {
  // Stops the build when a request with a text answer is listed as a number, whose characters
  // would otherwise be read as an integer.
  static_assert(client::ShapeOf<Request>().answer == client::AnswerKind::kNumber);
  return Number(m, Request, c.id);
}
template <std::int32_t Request>
Json PlainText(const LoadedModule& m, const ModelColumn& c) {
  static_assert(client::ShapeOf<Request>().answer == client::AnswerKind::kText);
  return Text(m, Request, c.id);
}
Json KeywordNumber(const LoadedModule& m, std::uint32_t model, const char* keyword) {
  return Number(m, OUPM_REQ_KEYWORD_NUMBER, model, reinterpret_cast<std::intptr_t>(keyword));
}

// The order here is the order of the table lines and of the keys added to each JSON model. The
// lambdas capture nothing, which is what lets them convert to a plain function pointer.
const Row kRows[] = {
    {"model_by_name", "model by name (1)", ModelByName},
    {"supports_1003", "supports 1003 (0)", Supports<1003>},
    {"supports_108", "supports 108 (0)", Supports<108>},
    {"supports_109", "supports 109 (0)", Supports<109>},
    {"attribute_a", "attribute A (102)", Plain<OUPM_REQ_ATTRIBUTE_A>},
    {"attribute_b", "attribute B (103)", Plain<OUPM_REQ_ATTRIBUTE_B>},
    {"attribute_c", "attribute C (105)", Plain<OUPM_REQ_ATTRIBUTE_C>},
    {"attribute_d", "attribute D (109)", Plain<OUPM_REQ_ATTRIBUTE_D>},
    {"feature_mask", "feature mask (1001)", Plain<OUPM_REQ_FEATURE_MASK>},
    {"feature_text", "feature 1 text (400)", PlainText<OUPM_REQ_FEATURE_TEXT>},
    {"feature_number", "feature 1 number (450)", Plain<OUPM_REQ_FEATURE_NUMBER>},
    {"pair1_text", "pair 1 first (2)", PlainText<OUPM_REQ_PAIR1_TEXT>},
    {"pair2_text", "pair 2 first (600)", PlainText<OUPM_REQ_PAIR2_TEXT>},
    {"use_form_tray_table_number", "*UseFormTrayTable (4)",
     [](const LoadedModule& m, const ModelColumn& c) { return KeywordNumber(m, c.id, "*UseFormTrayTable"); }},
    {"other_keyword_number", "other keyword (4)",
     [](const LoadedModule& m, const ModelColumn& c) { return KeywordNumber(m, c.id, "InstalledMemory"); }},
};

// The table shows masks (the only answers above 16 bits) in hex, texts
// quoted, no answer as every command spells it.
std::string Shown(const Json& value) {
  if (value.is_null()) return kNoAnswer;
  if (value.is_string()) return "\"" + value.get<std::string>() + "\"";
  // 65535 prints as 65535, and 65536 as 0x00010000.
  const auto n = value.get<std::uint32_t>();
  char text[32];
  std::snprintf(text, sizeof text, n > 0xFFFF ? "0x%08X" : "%u", n);
  return text;
}

int Models(const CommandContext& context) {
  std::vector<std::wstring> none;
  std::string error;
  if (!ParseArguments("models", context.args, {}, 0, &none, &error)) return BadInput(error);
  const LoadedModule& m = context.module;
  if (context.json) {
    Json list = Json::array();
    for (const ModelColumn& c : kModels) {
      Json model = {{"name", c.productName != nullptr ? Json(c.productName) : Json(nullptr)}, {"model_id", c.id}};
      for (const Row& row : kRows) model[row.key] = row.answer(m, c);
      list.push_back(model);
    }
    PrintJson(list);
    return kExitOk;
  }
  std::printf("%-24s", "query (request)");
  for (const ModelColumn& c : kModels) std::printf("  %-16s", c.title);
  std::printf("\n%-24s", "model identifier");
  for (const ModelColumn& c : kModels) std::printf("  %-16u", c.id);
  std::printf("\n");
  for (const Row& row : kRows) {
    std::printf("%-24s", row.label);
    for (const ModelColumn& c : kModels) std::printf("  %-16s", Shown(row.answer(m, c)).c_str());
    std::printf("\n");
  }
  return kExitOk;
}

constexpr HostCommand kModelsCommand = {
    "models",
    "",
    "the model queries for both models and an unknown identifier, as a table",
    "  (no arguments) each row is one request, asked for 8741, 8742 and 1234; '(none)' marks no answer\n",
    "models",
    Models};
DEZARIZ_HOST_COMMAND(kModelsCommand);

}  // namespace
}  // namespace host
