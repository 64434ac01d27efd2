// The request sequences a host runs: auto-configuration (1002, then 1003) and
// picture selection (1006, then 1007). Shared by the commands that show them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/loaded_module.h"
#include "dezariz/oupm.h"
#include "host/json.h"

namespace host {

namespace client = ::dezariz::client;
using client::LoadedModule;

struct AutoConfigOutcome {
  OupmOptionLibraryInfo info = {};
  std::string libraryPath;  // the full path handed to request 1003, in the module's code page
  OupmOptionPair pairs[OUPM_MAX_OPTION_PAIRS] = {};
  OupmAutoConfigResult result = {};
  int PairCount() const {
    return result.pairCount >= 0 && result.pairCount <= OUPM_MAX_OPTION_PAIRS ? result.pairCount : 0;
  }
  // The option reported for a keyword, or null.
  const char* OptionOf(const char* keyword) const;
  // Pairs, address, community name and version as data (the schema's keys).
  Json ResultJson() const;
};

// library and hostContext are in the module's code page; hostContext goes to
// the option library unchanged; printer may be null.
AutoConfigOutcome AutoConfigure(const LoadedModule& module, std::uint32_t model, const std::string& library,
                                void* hostContext, void* printer);

// Why an option library answered nothing, when the host can tell by asking
// it the way the module does; empty when it cannot.
std::string DiagnoseOptionLibrary(const std::string& libraryPath, void* hostContext);

// Why auto-configuration found no options, the same for every command that
// runs it; empty when it found some. printer is the spooler printer's name
// (UTF-8) when the options came from its data, else empty.
std::string NoOptionsReason(const AutoConfigOutcome& outcome, std::uint32_t model, const std::string& printer,
                            void* hostContext);

struct PictureChoice {
  std::vector<std::string> keywords;  // request 1006's list, in the module's code page
  bool listCopied = false;
  std::uint32_t bitmap = 0;  // request 1007's answer
  std::intptr_t returned = 0;
};

// Request 1006: the keywords that decide the picture.
std::vector<std::string> PictureKeywords(const LoadedModule& module, std::uint32_t model, bool* copied = nullptr);

// settings: keyword, option, keyword, option ...; the module decides on them.
PictureChoice ChoosePicture(const LoadedModule& module, std::uint32_t model, const std::vector<std::string>& settings);

}  // namespace host
