// autoconfig: requests 1002 and 1003 as the host runs them, against a given
// option library, from the library or from a spooler printer's data.
#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/command.h"
#include "host/host_requests.h"
#include "host/json.h"
#include "host/text.h"

namespace host {
namespace {

// A text between quotes, as in every command's text output; no answer as
// everywhere.
std::string Shown(const Json& text) {
  // No quotes here, so that a missing answer can be told from a text with the same words.
  if (text.is_null()) return kNoAnswer;
  return "\"" + text.get<std::string>() + "\"";
}

// The answer for people: one "label  value" line each, the pairs indented.
void PrintText(const Json& out) {
  // The keys read here come from two places: AutoConfig sets the model, library and printer ones
  // itself, and merges in the pairs, network and SNMP ones from ResultJson. A key renamed there
  // must be renamed here too.
  std::printf("%-20s %u\n", "model", out["model_id"].get<unsigned>());
  std::printf("%-20s %s\n", "option library", Shown(out["library_file_name"]).c_str());
  std::printf("%-20s %s\n", "object identifier", Shown(out["object_id"]).c_str());
  std::printf("%-20s %s\n", "library path", Shown(out["library_path"]).c_str());
  std::printf("%-20s %s\n", "source",
              out["printer"].is_null() ? "option library"
                                       : ("printer data of \"" + out["printer"].get<std::string>() + "\"").c_str());
  std::printf("%-20s %d\n", "pairs", out["pair_count"].get<int>());
  for (const Json& pair : out["pairs"])
    std::printf("  %-28s %s\n", Shown(pair["keyword"]).c_str(), Shown(pair["option"]).c_str());
  std::printf("%-20s %s\n", "network address", Shown(out["network_address"]).c_str());
  std::printf("%-20s %s\n", "community name", Shown(out["community_name"]).c_str());
  std::printf("%-20s %d\n", "SNMP version", out["snmp_version"].get<int>());
}

// Checks the arguments first, then opens the printer if one is named, runs the request, and prints
// the answer even when it holds no options. The exit code is decided last, from the reason that
// NoOptionsReason gives.
int AutoConfig(const CommandContext& context) {
  std::wstring libraryText, printerText, descriptionText, modelText;
  bool libraryGiven = false, printerGiven = false, descriptionGiven = false, modelGiven = false;
  std::string error;
  if (!ParseArguments("autoconfig", context.args,
                      {{L"--library", &libraryText, &libraryGiven},
                       {L"--printer", &printerText, &printerGiven},
                       {L"--description", &descriptionText, &descriptionGiven},
                       {L"--model", &modelText, &modelGiven}},
                      0, nullptr, &error))
    return BadInput(error);
  // An empty path is refused like a missing option.
  if (!libraryGiven || libraryText.empty()) return BadInput("autoconfig: --library PATH is required");
  // Used when --model is left out. The help text below states this default as a number, so the two
  // must change together.
  std::uint32_t model = OUPM_MODEL_VELTRA_7720DN;
  if (modelGiven && !ParseModelId(modelText, &model, &error)) return BadInput("autoconfig: " + error);
  std::string library, printerName, description;
  // Options that were not given are still empty here and are converted as empty texts; the given
  // flags, not the texts, decide later what is used.
  if (!ArgumentToModule("autoconfig", "--library", libraryText, &library, &error) ||
      !ArgumentToModule("autoconfig", "--printer", printerText, &printerName, &error) ||
      !ArgumentToModule("autoconfig", "--description", descriptionText, &description, &error))
    return BadInput(error);
  // Tested before the printer is opened, so this return has no handle to close. The wide text is
  // used, since it is the path as the user typed it.
  if (descriptionGiven && GetFileAttributesW(descriptionText.c_str()) == INVALID_FILE_ATTRIBUTES)
    return FailedWith("autoconfig: printer description " + Utf8(descriptionText) + " not found", GetLastError());

  // Stays null without --printer; the request then goes to the option library alone.
  HANDLE printer = nullptr;
  // The const_cast is there because OpenPrinterA takes a non-const name. Null defaults ask for the
  // printer's default access.
  if (printerGiven && !OpenPrinterA(const_cast<char*>(printerName.c_str()), &printer, /*pDefault=*/nullptr))
    return FailedWith("autoconfig: cannot open printer \"" + Utf8(printerText) + "\"", GetLastError());

  // The stand-in option library reads its answers from the file that the host
  // context names; the module passes the context on without looking at it.
  void* hostContext = descriptionGiven ? const_cast<char*>(description.c_str()) : nullptr;
  const AutoConfigOutcome outcome = AutoConfigure(context.module, model, library, hostContext, printer);
  // Closed as soon as the request is over: what follows needs only the printer's name. No return
  // lies between opening and this line.
  if (printer != nullptr) ClosePrinter(printer);

  Json out = {{"model_id", model},
              {"library_file_name", ModuleText(outcome.info.libraryFileName)},
              {"object_id", ModuleText(outcome.info.objectId)},
              {"library_path", FromModule(outcome.libraryPath.c_str())},
              {"source", printerGiven ? "printer" : "option_library"},
              {"printer", printerGiven ? Json(Utf8(printerText)) : Json(nullptr)}};
  // Adds the result's keys to those above; a key present in both would take the result's value.
  out.update(outcome.ResultJson());

  // Why nothing was found, when the host can tell; the answer is printed all the same.
  const std::string why = NoOptionsReason(outcome, model, printerGiven ? Utf8(printerText) : "", hostContext);

  if (context.json)
    PrintJson(out);
  else
    PrintText(out);
  // The answer goes to stdout and the reason to stderr. Flushing first keeps the answer ahead of
  // the reason when both end up in the same terminal or file.
  std::fflush(stdout);
  return why.empty() ? kExitOk : Failed("autoconfig found no options: " + why);
}

// The example must keep the exact build paths "build/win64/bin/qdpscssx.dll" and
// "tools/option_library_standin/samples/": an installed host finds these texts and puts its own
// file locations in their place.
constexpr HostCommand kAutoConfigCommand = {
    "autoconfig",
    "--library PATH [--printer NAME] [--model ID] [--description FILE]",
    "installed options through request 1003, from the option library or a printer's data",
    "  --library PATH      the option query library (required); the host hands its full path over\n"
    "  --printer NAME      read the options from this spooler printer's data instead\n"
    "  --model ID          the model identifier, 0 to 65535 (default 8742)\n"
    "  --description FILE  the printer description the stand-in library answers from\n"
    "  Exit 1, with the reason on stderr, when no options were found.\n",
    "autoconfig --library build/win64/bin/qdpscssx.dll --description "
    "tools/option_library_standin/samples/with-tray-module.txt",
    AutoConfig};
// Defines a static bool whose initialiser registers the command, so no other code has to name it.
DEZARIZ_HOST_COMMAND(kAutoConfigCommand);

}  // namespace
}  // namespace host
