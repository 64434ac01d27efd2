// The request sequences a host runs: auto-configuration (1002, then 1003) and
// picture selection (1006, then 1007). Shared by the commands that show them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "autoconfig/host_records.h"
#include "host/loaded_module.h"

namespace host {

struct AutoConfigOutcome {
  dezariz::OptionLibraryInfo info = {};
  std::string libraryPath;  // the full path handed to request 1003
  dezariz::OptionPair pairs[4] = {};
  dezariz::AutoConfigResult result = {};
  int PairCount() const { return result.pairCount >= 0 && result.pairCount <= 4 ? result.pairCount : 0; }
  // The option reported for a keyword, or null.
  const char* OptionOf(const char* keyword) const;
};

// hostContext goes to the option library unchanged; printer may be null.
AutoConfigOutcome AutoConfigure(const LoadedModule& module, std::uint32_t model, const std::string& library,
                                void* hostContext, void* printer);

struct PictureChoice {
  std::vector<std::string> keywords;  // request 1006's list
  bool listCopied = false;
  std::uint32_t bitmap = 0;           // request 1007's answer
  std::intptr_t returned = 0;
};

// Request 1006: the keywords that decide the picture.
std::vector<std::string> PictureKeywords(const LoadedModule& module, std::uint32_t model, bool* copied = nullptr);

// settings: keyword, option, keyword, option ...; the module decides on them.
PictureChoice ChoosePicture(const LoadedModule& module, std::uint32_t model,
                            const std::vector<std::string>& settings);

// Texts exchanged with the module and the option library are in the ANSI code page.
std::string Ansi(const std::wstring& text);

}  // namespace host
