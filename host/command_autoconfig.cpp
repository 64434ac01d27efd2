// autoconfig: requests 1002 and 1003 as the host runs them, against a given
// option library, from the library or from a spooler printer's data.
#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "autoconfig/host_records.h"
#include "host/answer.h"
#include "host/command.h"
#include "host/host_requests.h"

namespace host {
namespace {

using dezariz::AutoConfigResult;
using dezariz::OptionLibraryInfo;
using dezariz::OptionPair;

std::string Shown(const char* text) { return text != nullptr ? text : "(null)"; }

struct Options {
  std::wstring library;
  std::wstring printer;
  std::wstring description;
  std::uint32_t model = 8742;
};

bool ParseOptions(const std::vector<std::wstring>& args, Options* options, std::string* error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    if (a != L"--library" && a != L"--printer" && a != L"--model" && a != L"--description") {
      *error = "autoconfig: unknown argument '" + Narrow(a) + "'";
      return false;
    }
    if (i + 1 >= args.size()) {
      *error = "autoconfig: " + Narrow(a) + " needs a value";
      return false;
    }
    const std::wstring& value = args[++i];
    if (a == L"--library") options->library = value;
    if (a == L"--printer") options->printer = value;
    if (a == L"--description") options->description = value;
    if (a == L"--model") {
      wchar_t* end = nullptr;
      const unsigned long id = std::wcstoul(value.c_str(), &end, 10);
      if (value.empty() || *end != L'\0' || id > 0xFFFFFFFFul) {
        *error = "autoconfig: --model needs a number";
        return false;
      }
      options->model = static_cast<std::uint32_t>(id);
    }
  }
  if (options->library.empty()) {
    *error = "autoconfig: --library PATH is required";
    return false;
  }
  return true;
}

int AutoConfig(const CommandContext& context) {
  Options options;
  std::string error;
  if (!ParseOptions(context.args, &options, &error)) return UsageError(error);

  HANDLE printer = nullptr;
  const std::string printerName = Ansi(options.printer);
  if (!options.printer.empty() &&
      !OpenPrinterA(const_cast<char*>(printerName.c_str()), &printer, /*pDefault=*/nullptr)) {
    std::fprintf(stderr, "dezariz-host: cannot open printer \"%s\" (error %lu)\n", printerName.c_str(),
                 GetLastError());
    return 1;
  }

  // The stand-in option library reads its answers from the file that the host
  // context names; the module passes the context on without looking at it.
  const std::string description = Ansi(options.description);
  void* hostContext = options.description.empty() ? nullptr : const_cast<char*>(description.c_str());

  const AutoConfigOutcome outcome =
      AutoConfigure(context.module, options.model, Ansi(options.library), hostContext, printer);
  const OptionLibraryInfo& info = outcome.info;
  const AutoConfigResult& result = outcome.result;
  const OptionPair* pairs = outcome.pairs;
  const std::string& libraryPath = outcome.libraryPath;
  if (printer != nullptr) ClosePrinter(printer);

  const int count = outcome.PairCount();
  const std::string source = printer != nullptr ? "printer data of \"" + printerName + "\"" : "option library";
  if (context.json) {
    std::printf("{\"model\": %u, \"libraryFileName\": %s, \"objectId\": %s, \"libraryPath\": %s, "
                "\"source\": %s,\n \"pairs\": [",
                options.model, JsonQuote(Shown(info.libraryFileName)).c_str(),
                JsonQuote(Shown(info.objectId)).c_str(), JsonQuote(libraryPath).c_str(),
                JsonQuote(source).c_str());
    for (int i = 0; i < count; ++i)
      std::printf("%s{\"keyword\": %s, \"option\": %s}", i ? ", " : "", JsonQuote(pairs[i].keyword).c_str(),
                  JsonQuote(pairs[i].option).c_str());
    std::printf("],\n \"networkAddress\": %s, \"communityName\": %s, \"snmpVersion\": %d}\n",
                JsonQuote(result.networkAddress).c_str(), JsonQuote(result.communityName).c_str(),
                static_cast<int>(result.snmpVersion));
    return 0;
  }
  std::printf("%-20s %u\n", "model", options.model);
  std::printf("%-20s %s\n", "option library", Shown(info.libraryFileName).c_str());
  std::printf("%-20s %s\n", "object identifier", Shown(info.objectId).c_str());
  std::printf("%-20s %s\n", "library path", libraryPath.c_str());
  std::printf("%-20s %s\n", "source", source.c_str());
  std::printf("%-20s %d\n", "pairs", result.pairCount);
  for (int i = 0; i < count; ++i) std::printf("  %-26s %s\n", pairs[i].keyword, pairs[i].option);
  std::printf("%-20s %s\n", "network address", result.networkAddress[0] ? result.networkAddress : "(empty)");
  std::printf("%-20s %s\n", "community name", result.communityName[0] ? result.communityName : "(empty)");
  std::printf("%-20s %d\n", "SNMP version", static_cast<int>(result.snmpVersion));
  return 0;
}

constexpr HostCommand kAutoConfigCommand = {
    "autoconfig", "--library PATH [--printer NAME] [--model ID] [--description FILE]",
    "installed options through request 1003, from the option library or a printer's data", AutoConfig};
DEZARIZ_HOST_COMMAND(kAutoConfigCommand);

}  // namespace
}  // namespace host
