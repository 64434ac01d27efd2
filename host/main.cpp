// dezariz-host: looks into a built module through its export, as the driver's
// user-interface module would.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/text.h"

namespace {

using host::HostCommand;
using host::HostVerb;

// The overview lists the commands in the order a newcomer would use them.
std::vector<const HostCommand*> InOrder() {
  // A command missing from this list still shows: its rank comes out as the array's size, which
  // places it after the listed ones.
  static const char* const kOrder[] = {"models",    "query",   "picture", "autoconfig", "session",
                                       "resources", "strings", "version", "images",     "gallery"};
  // The sort works on this local vector, so the order host::Commands() gives to other callers
  // stays as it is.
  std::vector<const HostCommand*> commands = host::Commands();
  const auto rank = [](const HostCommand* c) {
    // The scan stops at the first equal name or at the end of kOrder. "query" gets 1, a name not
    // in the list gets 10.
    std::size_t r = 0;
    while (r < std::size(kOrder) && std::strcmp(kOrder[r], c->name) != 0) ++r;
    return r;
  };
  // Stable, because all unlisted commands share one rank and should keep their order from
  // host::Commands().
  std::stable_sort(commands.begin(), commands.end(),
                   [&](const HostCommand* a, const HostCommand* b) { return rank(a) < rank(b); });
  return commands;
}

// Where the schemas are: in an installation, its own folder; in a build
// tree, both the installed place and the source folder.
std::string SchemaPlace() {
  const std::string prefix = host::InstalledPrefix();
  if (!prefix.empty()) return prefix + "\\share\\dezariz\\schemas\\COMMAND.schema.json";
  // The spaces after the line break line the second line up with the option texts in Overview,
  // which prints this string in its --json entry.
  return "share\\dezariz\\schemas\\COMMAND.schema.json beside the\n"
         "                 installed bin folder (host/schemas/ in the source tree)";
}

void Overview() {
  std::printf(
      "usage: dezariz-host [--module PATH] [--json] COMMAND [ARGUMENTS]\n"
      "       dezariz-host [--module PATH] [--json] --version\n"
      "       dezariz-host COMMAND --help      (or: help COMMAND) for a command's arguments\n\n"
      "commands:\n");
  // The longest command name sets the column width, so the summaries line up whatever commands
  // there are. The cast below is needed because printf's * takes an int.
  std::size_t width = 0;
  for (const HostCommand* c : host::Commands()) width = std::max(width, std::strlen(c->name));
  for (const HostCommand* c : InOrder()) std::printf("  %-*s  %s\n", static_cast<int>(width), c->name, c->summary);
  std::printf(
      "\noptions:\n"
      "  --module PATH  the module to load (default: dezariz.dll beside this program)\n"
      "  --json         print the answer as JSON data, as the JSON Schema (draft 2020-12) of each\n"
      "                 command describes it: %s\n",
      SchemaPlace().c_str());
  std::printf(
      "  --version      this program's version, then the module's version block and build id\n"
      "                 (with --json as data: program-version.schema.json)\n"
      "  -h, --help     this overview\n"
      "  --             ends the options: every word after it is the command or its arguments\n\n"
      "A text shows between quotes; no answer shows as (none) in text and as null in JSON, where\n"
      "an empty text is \"\".\n\n"
      "exit codes: 0 done, 1 failed at run time (module not loadable, file not writable, option\n"
      "library missing or failing, no display), 2 bad input.\n");
}

// Matches the whole name, case included, and returns null when there is none. The name is widened
// char by char, which is enough for ASCII names only.
const HostCommand* Find(const std::wstring& name) {
  for (const HostCommand* c : host::Commands())
    if (name == std::wstring(c->name, c->name + std::strlen(c->name))) return c;
  return nullptr;
}

bool IsHelp(const std::wstring& word) { return word == L"--help" || word == L"-h"; }

// What comes before the command: --module, --json (which may also stand
// anywhere after it), help. Each is refused when given twice.
struct Invocation {
  // The empty wide literal in front turns the macro's narrow literal into a wide one when the two
  // are joined.
  std::wstring modulePath = host::client::BesideProgram(L"" OUPM_MODULE_NAME);
  bool json = false;
  bool version = false;            // --version: no command follows
  bool moduleGiven = false;        // --module before the command
  std::vector<std::wstring> args;  // --json taken out
  std::size_t command = 0;         // the index of the command's name in args
};

// Tells wmain to carry on. It must differ from every exit code, since ReadInvocation and Help
// return either this or the code to exit with.
constexpr int kGoOn = -1;

// Works in two passes: the first takes --json out wherever it stands, the second reads the options
// in front of the command. v->command is set only when kGoOn comes back without --version.
int ReadInvocation(int argc, wchar_t** argv, Invocation* v) {
  using namespace host;
  bool optionsEnded = false;  // after "--" even --json is a command's word
  for (int a = 1; a < argc; ++a) {
    const std::wstring word = argv[a];
    if (word == L"--") optionsEnded = true;
    // The "--" itself is kept in args, because the second pass and Help look for it again. "query
    // -- --json" leaves all three words in args and json false.
    if (optionsEnded || word != L"--json")
      v->args.push_back(word);
    else if (v->json)
      return BadInput("--json given twice");
    else
      v->json = true;
  }
  const std::vector<std::wstring>& args = v->args;
  bool& moduleGiven = v->moduleGiven;
  std::size_t i = 0;
  // Stops at the first word that is no option, so i ends on the command. A lone "-" counts as such
  // a word, and "--" is left for the step after the loop.
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == L'-' && args[i] != L"--"; ++i) {
    if (IsHelp(args[i])) {
      // Help must be the last word here. A --json after it does no harm, as the first pass has
      // already removed it.
      if (i + 1 < args.size())
        return BadInput("unexpected argument '" + Utf8(args[i + 1]) + "' after " + Utf8(args[i]));
      Overview();
      return kExitOk;
    } else if (args[i] == L"--version") {
      if (v->version) return BadInput("--version given twice");
      v->version = true;
    } else if (args[i] == L"--module") {
      if (moduleGiven) return BadInput("--module given twice");
      if (i + 1 >= args.size()) return BadInput("--module needs a path");
      // Steps over the path as well, so a path starting with "-" is not read as an option.
      v->modulePath = args[++i];
      moduleGiven = true;
    } else {
      return BadInput("unknown option '" + Utf8(args[i]) + "' (see --help)");
    }
  }
  // Comes before the check for a missing command, since --version needs none. Whatever stopped the
  // loop is refused, even "--".
  if (v->version) {
    if (i < args.size()) return BadInput("unexpected argument '" + Utf8(args[i]) + "' beside --version");
    return kGoOn;
  }
  // With "-- models", i moves from 0 to 1 and the command is "models".
  if (i < args.size() && args[i] == L"--") ++i;
  if (i >= args.size()) return BadInput("no command given (see --help)");
  v->command = i;
  return kGoOn;
}

// help COMMAND, or COMMAND --help standing alone: any other word beside it is refused by name.
int Help(const Invocation& v, const HostCommand** command) {
  using namespace host;
  const std::vector<std::wstring>& args = v.args;
  const std::size_t i = v.command;
  if (args[i] == L"help") {
    if (i + 1 >= args.size()) return Overview(), kExitOk;
    const HostCommand* named = Find(args[i + 1]);
    if (named == nullptr) return BadInput("unknown command '" + Utf8(args[i + 1]) + "' (see --help)");
    // help COMMAND VERB, for a command made of verbs.
    const HostVerb* verb = i + 2 < args.size() ? FindVerb(*named, args[i + 2]) : nullptr;
    // The index of the first word too many. In "help query foo", where foo is no verb, extra is 2
    // and foo is refused by name; after a real verb it would be 3.
    const std::size_t extra = i + 2 + (verb != nullptr ? 1 : 0);
    if (extra < args.size()) return BadInput("help: unexpected argument '" + Utf8(args[extra]) + "'");
    verb != nullptr ? PrintVerbHelp(*named, *verb) : PrintCommandHelp(*named);
    return kExitOk;
  }
  *command = Find(args[i]);
  if (*command == nullptr) return BadInput("unknown command '" + Utf8(args[i]) + "' (see --help)");
  // COMMAND VERB --help stands alone as COMMAND --help does.
  const HostVerb* verb = i + 1 < args.size() ? FindVerb(**command, args[i + 1]) : nullptr;
  const auto rest = args.begin() + i + 1 + (verb != nullptr ? 1 : 0);
  // Words after "--" belong to the command, so a --help there does not ask for help.
  const auto optionsEnd = std::find(rest, args.end(), std::wstring(L"--"));
  const auto help = std::find_if(rest, optionsEnd, IsHelp);
  if (help == optionsEnd) return kGoOn;
  // Compares addresses instead of texts, so a second --help counts as another word and is refused.
  // The search runs to the end of args, past any "--".
  const auto other = std::find_if(rest, args.end(), [&](const std::wstring& w) { return &w != &*help; });
  const std::string named = std::string((*command)->name) + (verb != nullptr ? std::string(" ") + verb->name : "");
  if (other != args.end())
    return BadInput(named + ": unexpected argument '" + Utf8(*other) + "' beside " + Utf8(*help));
  verb != nullptr ? PrintVerbHelp(**command, *verb) : PrintCommandHelp(**command);
  return kExitOk;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using namespace host;
  // Plain line feeds, as scripts and a Linux terminal under Wine expect them.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  Invocation v;
  // An answer already given or a refusal ends the program here, before any module is loaded.
  if (const int code = ReadInvocation(argc, argv, &v); code != kGoOn) return code;
  if (v.version) {
    LoadedModule module;
    // The result is not checked: PrintProgramVersion gets the module whether or not it loaded,
    // with the path that was tried.
    module.Load(v.modulePath);
    return PrintProgramVersion(module, v.modulePath, v.json);
  }
  const HostCommand* command = nullptr;
  if (const int code = Help(v, &command); code != kGoOn) return code;
  LoadedModule module;
  // needsModule is tested first, so a command that can do without the module runs even when the
  // file cannot be loaded.
  if (command->needsModule && !module.Load(v.modulePath)) {
    // A module that loads but lacks the export gets its own message; other failures are reported
    // with module.error().
    if (module.exportMissing()) return Failed(Utf8(v.modulePath) + " has no " OUPM_EXPORT_NAME " export");
    return FailedWith("cannot load module " + Utf8(v.modulePath), module.error(), Utf8(v.modulePath));
  }
  // The command gets only the words after its name: for "--module m.dll query 5", command is 2 and
  // run sees just "5". module is a local of wmain, so it stays loaded until run has returned.
  return command->run(CommandContext{module, std::vector<std::wstring>(v.args.begin() + v.command + 1, v.args.end()),
                                     v.json, v.moduleGiven, v.modulePath});
}
