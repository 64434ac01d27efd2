// dezariz-host: looks into a built module through its export, as the driver's
// user-interface module would.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/command.h"

namespace {

void Usage(FILE* to) {
  std::fprintf(to, "usage: dezariz-host [--module PATH] [--json] COMMAND [ARGUMENTS]\n\ncommands:\n");
  for (const host::HostCommand* c : host::Commands()) {
    const std::string left = std::string(c->name) + (c->usage[0] ? " " : "") + c->usage;
    std::fprintf(to, "  %-44s %s\n", left.c_str(), c->summary);
  }
  std::fprintf(to,
               "\noptions:\n"
               "  --module PATH   the module to load (default: dezariz.dll beside this program)\n"
               "  --json          print the answer as JSON\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using namespace host;
  std::wstring modulePath = DefaultModulePath();
  bool json = false;
  std::vector<std::wstring> args;
  for (int a = 1; a < argc; ++a) {  // --json may stand anywhere
    if (std::wstring(argv[a]) == L"--json") json = true;
    else args.push_back(argv[a]);
  }
  std::size_t i = 0;
  for (; i < args.size() && args[i].rfind(L"--", 0) == 0; ++i) {
    if (args[i] == L"--help") {
      Usage(stdout);
      return 0;
    } else if (args[i] == L"--module") {
      if (i + 1 >= args.size()) return UsageError("--module needs a path");
      modulePath = args[++i];
    } else {
      return UsageError("unknown option '" + Narrow(args[i]) + "' (see --help)");
    }
  }
  if (i >= args.size()) return UsageError("no command given (see --help)");
  const std::string name = Narrow(args[i]);
  for (const HostCommand* command : Commands()) {
    if (name != command->name) continue;
    LoadedModule module;
    std::string error;
    if (command->needsModule && !module.Load(modulePath, &error)) {
      std::fprintf(stderr, "dezariz-host: %s\n", error.c_str());
      return 1;
    }
    CommandContext context{module, std::vector<std::wstring>(args.begin() + i + 1, args.end()), json};
    return command->run(context);
  }
  return UsageError("unknown command '" + name + "' (see --help)");
}
