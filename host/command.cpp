#include "host/command.h"

namespace host {

std::vector<const HostCommand*>& MutableCommands() {
  static std::vector<const HostCommand*> commands;
  return commands;
}

bool RegisterCommand(const HostCommand* command) {
  MutableCommands().push_back(command);
  return true;
}

const std::vector<const HostCommand*>& Commands() { return MutableCommands(); }

int UsageError(const std::string& message) {
  std::fprintf(stderr, "dezariz-host: %s\n", message.c_str());
  return 2;
}

}  // namespace host
