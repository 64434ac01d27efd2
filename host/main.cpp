// dezariz-host: looks into a built module through its export, as the driver's
// user-interface module would.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/loaded_module.h"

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

int Models(const LoadedModule& m) {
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

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: dezariz-host [--module PATH] COMMAND\n"
               "  models   the model queries for both models and an unknown identifier\n"
               "  --module PATH  the module to load (default: dezariz.dll beside this program)\n");
}

}  // namespace
}  // namespace host

int wmain(int argc, wchar_t** argv) {
  using namespace host;
  std::wstring modulePath = DefaultModulePath();
  std::vector<std::wstring> args(argv + 1, argv + argc);
  std::size_t i = 0;
  if (i < args.size() && (args[i] == L"--help" || args[i] == L"-h")) {
    Usage(stdout);
    return 0;
  }
  if (i + 1 < args.size() && args[i] == L"--module") {
    modulePath = args[i + 1];
    i += 2;
  }
  if (i >= args.size()) {
    std::fprintf(stderr, "dezariz-host: no command given (see --help)\n");
    return 2;
  }
  LoadedModule module;
  std::string error;
  if (!module.Load(modulePath, &error)) {
    std::fprintf(stderr, "dezariz-host: %s\n", error.c_str());
    return 1;
  }
  if (args[i] == L"models") return Models(module);
  std::fprintf(stderr, "dezariz-host: unknown command '%s' (see --help)\n", Narrow(args[i]).c_str());
  return 2;
}
