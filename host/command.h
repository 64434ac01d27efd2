// Host commands register themselves here, one file per command, so that the
// command line, --help and dispatch all come from one list.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/loaded_module.h"

namespace host {

struct CommandContext {
  const LoadedModule& module;
  std::vector<std::wstring> args;  // the words after the command name
  bool json = false;               // --json: machine-readable output
};

struct HostCommand {
  const char* name;
  const char* usage;    // arguments, as shown by --help
  const char* summary;  // one line
  int (*run)(const CommandContext& context);
  bool needsModule = true;
};

bool RegisterCommand(const HostCommand* command);
const std::vector<const HostCommand*>& Commands();

// Prints "dezariz-host: <message>" to stderr and returns the exit code for bad input.
int UsageError(const std::string& message);

}  // namespace host

#define DEZARIZ_HOST_COMMAND(command) \
  static const bool command##_registered = ::host::RegisterCommand(&command)
