// models: the model queries for both models and an unknown identifier.
#include <windows.h>


#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/answer.h"
#include "host/command.h"

namespace host {
namespace {

struct ModelColumn {
  const char* title;
  std::uint32_t id;
};

constexpr ModelColumn kModels[] = {
    {"Veltra 7720N", 8741},
    {"Veltra 7720DN", 8742},
    {"unknown (1234)", 1234},
};

std::string Number(const LoadedModule& m, std::int32_t request, std::uint32_t model, int width,
                   std::intptr_t in = 0) {
  std::uint8_t out[8] = {};
  m.Call(request, model, in, out);
  std::uint32_t value = 0;
  std::memcpy(&value, out, width);
  char text[32];
  std::snprintf(text, sizeof text, width == 4 && value > 0xFFFF ? "0x%08X" : "%u", value);
  return text;
}

std::string Text(const LoadedModule& m, std::int32_t request, std::uint32_t model) {
  char out[260] = {};
  m.Call(request, model, 0, out);
  return out[0] != 0 ? std::string("\"") + out + "\"" : "(empty)";
}

std::string Keyword(const LoadedModule& m, std::uint32_t model, const char* keyword) {
  return Number(m, 4, model, 2, reinterpret_cast<std::intptr_t>(keyword));
}

int Models(const CommandContext& context) {
  const LoadedModule& m = context.module;
  struct Row {
    std::string label;
    std::string (*answer)(const LoadedModule&, std::uint32_t);
  };
  const Row rows[] = {
      {"model by name (1)", [](const LoadedModule& m, std::uint32_t id) {
         std::uint16_t found = 0;
         for (const ModelColumn& c : kModels)
           if (c.id == id) m.Call(1, 0, reinterpret_cast<std::intptr_t>(c.title), &found);
         return std::to_string(found);
       }},
      {"supports 1003 (0)", [](const LoadedModule& m, std::uint32_t id) { return Number(m, 0, id, 4, 1003); }},
      {"supports 108 (0)", [](const LoadedModule& m, std::uint32_t id) { return Number(m, 0, id, 4, 108); }},
      {"supports 109 (0)", [](const LoadedModule& m, std::uint32_t id) { return Number(m, 0, id, 4, 109); }},
      {"attribute A (102)", [](const LoadedModule& m, std::uint32_t id) { return Number(m, 102, id, 2); }},
      {"attribute B (103)", [](const LoadedModule& m, std::uint32_t id) { return Number(m, 103, id, 2); }},
      {"attribute C (105)", [](const LoadedModule& m, std::uint32_t id) { return Number(m, 105, id, 2); }},
      {"attribute D (109)", [](const LoadedModule& m, std::uint32_t id) { return Number(m, 109, id, 2); }},
      {"feature mask (1001)", [](const LoadedModule& m, std::uint32_t id) { return Number(m, 1001, id, 4); }},
      {"feature 1 text (400)", [](const LoadedModule& m, std::uint32_t id) { return Text(m, 400, id); }},
      {"feature 1 number (450)", [](const LoadedModule& m, std::uint32_t id) { return Number(m, 450, id, 4); }},
      {"pair 1 first (2)", [](const LoadedModule& m, std::uint32_t id) { return Text(m, 2, id); }},
      {"pair 2 first (600)", [](const LoadedModule& m, std::uint32_t id) { return Text(m, 600, id); }},
      {"*UseFormTrayTable (4)", [](const LoadedModule& m, std::uint32_t id) { return Keyword(m, id, "*UseFormTrayTable"); }},
      {"other keyword (4)", [](const LoadedModule& m, std::uint32_t id) { return Keyword(m, id, "InstalledMemory"); }},
  };
  if (context.json) {
    std::printf("[");
    for (std::size_t c = 0; c < std::size(kModels); ++c) {
      std::printf("%s{\"model\": %s, \"id\": %u", c ? ", " : "", JsonQuote(kModels[c].title).c_str(), kModels[c].id);
      for (const Row& row : rows)
        std::printf(", %s: %s", JsonQuote(row.label).c_str(), JsonQuote(row.answer(m, kModels[c].id)).c_str());
      std::printf("}");
    }
    std::printf("]\n");
    return 0;
  }
  std::printf("%-24s", "query (request)");
  for (const ModelColumn& c : kModels) std::printf("  %-16s", c.title);
  std::printf("\n%-24s", "model identifier");
  for (const ModelColumn& c : kModels) std::printf("  %-16u", c.id);
  std::printf("\n");
  for (const Row& row : rows) {
    std::printf("%-24s", row.label.c_str());
    for (const ModelColumn& c : kModels) std::printf("  %-16s", row.answer(m, c.id).c_str());
    std::printf("\n");
  }
  return 0;
}

constexpr HostCommand kModelsCommand = {
    "models", "", "the model queries for both models and an unknown identifier, as a table", Models};
DEZARIZ_HOST_COMMAND(kModelsCommand);

}  // namespace
}  // namespace host
