// Host commands register themselves here, one file per command, so that the
// command line, the help texts and dispatch all come from one list.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/loaded_module.h"

namespace host {

namespace client = ::dezariz::client;
using client::LoadedModule;

// Exit codes: scripts tell bad input from a failure at run time.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;    // module not loadable, file not writable, library failing, no display
inline constexpr int kExitBadInput = 2;  // unknown command or option, missing value, extra argument, bad number

struct CommandContext {
  const LoadedModule& module;
  std::vector<std::wstring> args;  // the words after the command name
  bool json = false;               // --json: the answer as JSON data
  bool moduleGiven = false;        // --module before the command named the module
  std::wstring modulePath;         // the module's path, loaded into `module` or not
};

// One verb of a command made of verbs (trace dump, trace stats ...): it has
// a help of its own, reached as COMMAND VERB --help or help COMMAND VERB.
struct HostVerb {
  const char* name;
  const char* usage;
  const char* summary;
  const char* details;
  const char* example;                        // one command line, the command's name included
  int (*run)(const CommandContext& context);  // given the words after the verb
};

struct HostCommand {
  const char* name;
  const char* usage;    // arguments, as shown by the help
  const char* summary;  // one line
  const char* details;  // each argument on a line of its own
  const char* example;  // one command line
  int (*run)(const CommandContext& context);
  bool needsModule = true;
  // Details made from a table at run time, printed after the fixed ones.
  std::string (*tableDetails)() = nullptr;
  // A command made of verbs: its run is RunVerb, which dispatches on the first word.
  const HostVerb* verbs = nullptr;
  std::size_t verbCount = 0;
};

bool RegisterCommand(const HostCommand* command);
const std::vector<const HostCommand*>& Commands();
void PrintCommandHelp(const HostCommand& command);
// The verb named so, or null.
const HostVerb* FindVerb(const HostCommand& command, const std::wstring& name);
void PrintVerbHelp(const HostCommand& command, const HostVerb& verb);
// The run of a command made of verbs.
int RunVerb(const HostCommand& command, const CommandContext& context);

// Each prints one line "dezariz-host: <message>" on stderr and returns the exit code.
// The installed folder (PREFIX, above bin\) when this program runs from an
// installation, which has share\dezariz\ beside bin\; empty in a build tree.
std::string InstalledPrefix();

int BadInput(const std::string& message);
int Failed(const std::string& message);
// "<what>: error N (the system's text)", from a Windows error code.
// `insert` fills the system message's inserts: the file or thing concerned.
int FailedWith(const std::string& what, DWORD code, const std::string& insert = "the file");
std::string WindowsError(DWORD code, const std::string& insert = "the file");

// --version: this program's version (the project's), then the module's
// version block and build identifier, or why the module cannot be read.
int PrintProgramVersion(const LoadedModule& module, const std::wstring& modulePath, bool json);

// The loaded image's CodeView record as "SIGNATURE age N"; empty when it has none.
std::string BuildIdentifier(HMODULE module);

// The arguments of one command: options that take a value, and at most
// maxPositional other words. Refuses unknown options, an option without its
// value or given twice, and extra words. A negative number is a word, not an
// option, and "--" makes every word after it a word.
struct ValueOption {
  const wchar_t* name;
  std::wstring* value;
  bool* given = nullptr;
};
bool ParseArguments(const char* command, const std::vector<std::wstring>& args, const std::vector<ValueOption>& options,
                    std::size_t maxPositional, std::vector<std::wstring>* positional, std::string* error);

// A model identifier: the module reads its low 16 bits only, so a larger
// number would be answered as another model and is refused.
bool ParseModelId(const std::wstring& text, std::uint32_t* model, std::string* error);
// A whole number within [least, greatest]: decimal or hex after 0x, with a
// leading minus where least is negative.
bool ParseNumber(const std::wstring& text, long long least, long long greatest, long long* value);

// The text of an argument for the module, or a refusal that names it when
// the ANSI code page cannot hold one of its characters.
bool ArgumentToModule(const char* command, const char* argument, const std::wstring& text, std::string* converted,
                      std::string* error);

}  // namespace host

#define DEZARIZ_HOST_COMMAND(command) static const bool command##_registered = ::host::RegisterCommand(&command)
