#include "host/command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "host/text.h"

namespace host {

namespace {
std::vector<const HostCommand*>& MutableCommands() {
  // A local static is built on first use, so commands can register from static initialisers in
  // other source files, whatever order those run in.
  static std::vector<const HostCommand*> commands;
  return commands;
}
}  // namespace

bool RegisterCommand(const HostCommand* command) {
  // Only the pointer is kept, so the command must live as long as the program.
  MutableCommands().push_back(command);
  return true;
}

const std::vector<const HostCommand*>& Commands() { return MutableCommands(); }

std::string InstalledPrefix() {
  wchar_t prefix[MAX_PATH];
  const DWORD n = GetFullPathNameW(client::BesideProgram(L"..").c_str(), MAX_PATH, prefix, nullptr);
  // When the buffer is too small the call returns the size it needs instead of the length written,
  // hence the upper check; 0 means failure.
  if (n == 0 || n >= MAX_PATH) return "";
  const std::wstring folder(prefix, n);
  const DWORD share = GetFileAttributesW((folder + L"\\share\\dezariz").c_str());
  if (share == INVALID_FILE_ATTRIBUTES || (share & FILE_ATTRIBUTE_DIRECTORY) == 0) return "";
  return Utf8(folder);
}

namespace {
// The examples name the build tree's files, run through tools/host; an
// installed host names its own program and the installed files.
std::string ForThisInstall(std::string example, const std::string& prefix) {
  const struct {
    const char* built;
    std::string installed;
  } kPlaces[] = {
      {"build/win64/bin/qdpscssx.dll", prefix + "\\share\\dezariz\\option-library-standin\\qdpscssx.dll"},
      {"tools/option_library_standin/samples/", prefix + "\\share\\dezariz\\option-library-standin\\samples\\"}};
  // Each search starts again at the front. It ends because the installed texts are written with
  // backslashes and so never bring back the slashed text being replaced.
  for (const auto& place : kPlaces)
    for (std::size_t at; (at = example.find(place.built)) != std::string::npos;)
      example.replace(at, std::strlen(place.built), place.installed);
  return example;
}
}  // namespace

void PrintCommandHelp(const HostCommand& c) {
  std::printf("usage: dezariz-host [--module PATH] [--json] %s%s%s\n\n%s.\n", c.name, c.usage[0] ? " " : "", c.usage,
              c.summary);
  if (c.details[0] != '\0' || c.tableDetails != nullptr) std::printf("\n%s", c.details);
  if (c.tableDetails != nullptr) std::printf("%s", c.tableDetails().c_str());
  const std::string prefix = InstalledPrefix();
  if (prefix.empty())
    std::printf("\nexample:\n  tools/host %s\n", c.example);
  else
    std::printf("\nexample:\n  dezariz-host %s\n", ForThisInstall(c.example, prefix).c_str());
}

const HostVerb* FindVerb(const HostCommand& command, const std::wstring& name) {
  for (std::size_t i = 0; i < command.verbCount; ++i)
    if (name == std::wstring(command.verbs[i].name, command.verbs[i].name + std::strlen(command.verbs[i].name)))
      return &command.verbs[i];
  return nullptr;
}

void PrintVerbHelp(const HostCommand& c, const HostVerb& v) {
  std::printf("usage: dezariz-host [--module PATH] [--json] %s %s%s%s\n\n%s.\n", c.name, v.name, v.usage[0] ? " " : "",
              v.usage, v.summary);
  if (v.details[0] != '\0') std::printf("\n%s", v.details);
  const std::string prefix = InstalledPrefix();
  std::printf("\nexample:\n  %s %s\n", prefix.empty() ? "tools/host" : "dezariz-host", v.example);
}

int RunVerb(const HostCommand& command, const CommandContext& context) {
  const std::string name = command.name;
  if (context.args.empty() || context.args[0] == L"--")
    return BadInput(name + " needs a verb (see " + name + " --help)");
  const HostVerb* verb = FindVerb(command, context.args[0]);
  if (verb == nullptr)
    return BadInput(name + ": unknown verb '" + Utf8(context.args[0]) + "' (see " + name + " --help)");
  CommandContext rest{context.module, std::vector<std::wstring>(context.args.begin() + 1, context.args.end()),
                      context.json, context.moduleGiven, context.modulePath};
  return verb->run(rest);
}

int BadInput(const std::string& message) {
  std::fprintf(stderr, "dezariz-host: %s\n", message.c_str());
  return kExitBadInput;
}

int Failed(const std::string& message) {
  std::fprintf(stderr, "dezariz-host: %s\n", message.c_str());
  return kExitFailed;
}

std::string WindowsError(DWORD code, const std::string& insert) {
  return "error " + std::to_string(code) + " (" + client::SystemMessage(code, insert) + ")";
}

int FailedWith(const std::string& what, DWORD code, const std::string& insert) {
  return Failed(what + ": " + WindowsError(code, insert));
}

bool ParseArguments(const char* command, const std::vector<std::wstring>& args, const std::vector<ValueOption>& options,
                    std::size_t maxPositional, std::vector<std::wstring>* positional, std::string* error) {
  const std::string where = std::string(command) + ": ";
  std::vector<bool> seen(options.size());
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    if (!optionsEnded && a == L"--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" and a minus before a digit are words: "-5" is positional, "-x" is looked up as an
    // option.
    if (!optionsEnded && a.size() > 1 && a[0] == L'-' && !std::iswdigit(a[1])) {
      std::size_t k = 0;
      while (k < options.size() && a != options[k].name) ++k;
      if (k == options.size()) return *error = where + "unknown option '" + Utf8(a) + "'", false;
      if (seen[k]) return *error = where + Utf8(a) + " given twice", false;
      // The next word is taken as the value whatever it looks like, so "--model -5" stores "-5"
      // and even "--" can be a value.
      if (i + 1 >= args.size()) return *error = where + Utf8(a) + " needs a value", false;
      seen[k] = true;
      *options[k].value = args[++i];
      if (options[k].given != nullptr) *options[k].given = true;
      continue;
    }
    // A null positional means that the command takes no words at all.
    if (positional == nullptr || positional->size() >= maxPositional)
      return *error = where + "unexpected argument '" + Utf8(a) + "'", false;
    positional->push_back(a);
  }
  return true;
}

bool ParseNumber(const std::wstring& text, long long least, long long greatest, long long* value) {
  // The sign comes off before the base is chosen, so "-0x10" is read as hex 16 and then negated to
  // -16.
  const bool negative = !text.empty() && text[0] == L'-';
  if (negative && least >= 0) return false;
  const std::wstring digits = negative ? text.substr(1) : text;
  // wcstoull would take a sign or blanks of its own; a number here has neither.
  if (digits.empty() || !std::iswdigit(digits[0])) return false;
  wchar_t* end = nullptr;
  errno = 0;
  // Decimal, or hex after 0x; a leading zero does not make it octal.
  const bool hex = digits.size() > 2 && digits[0] == L'0' && (digits[1] == L'x' || digits[1] == L'X');
  // Parsing must reach the end of the text. "0x" alone is too short for hex, is read as decimal 0
  // and stops at the x, so it is refused.
  const unsigned long long n = std::wcstoull(digits.c_str(), &end, hex ? 16 : 10);
  // Past 2^63 neither sign fits the long long the caller gets.
  if (errno != 0 || *end != L'\0' || n > 0x7FFFFFFFFFFFFFFFull) return false;
  const long long signedValue = negative ? -static_cast<long long>(n) : static_cast<long long>(n);
  if (signedValue < least || signedValue > greatest) return false;
  *value = signedValue;
  return true;
}

bool ArgumentToModule(const char* command, const char* argument, const std::wstring& text, std::string* converted,
                      std::string* error) {
  bool representable = true;
  *converted = ToModule(text, &representable);
  if (representable) return true;
  *error = std::string(command) + ": " + argument + " has characters the ANSI code page cannot hold";
  return false;
}

bool ParseModelId(const std::wstring& text, std::uint32_t* model, std::string* error) {
  long long id = 0;
  // The message names no command; the caller puts its own name in front.
  if (!ParseNumber(text, 0, 0xFFFF, &id)) {
    *error = "'" + Utf8(text) + "' is not a model identifier (0 to 65535; the module reads 16 bits only)";
    return false;
  }
  *model = static_cast<std::uint32_t>(id);
  return true;
}

}  // namespace host
