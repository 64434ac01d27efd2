// MultiSz helpers for the host: settings from the command line, lists as JSON.
#pragma once

#include <string>
#include <vector>

#include "host/json.h"

namespace host {

// "KW=OPT,KW=OPT" (already in the module's code page) into keyword, option,
// keyword, option, closing NUL. A word without '=' or an empty keyword is
// malformed.
bool SettingsToMultiSz(const std::string& settings, std::vector<char>* out, std::string* error);
// Builds the MultiSz from separate words.
std::vector<char> WordsToMultiSz(const std::vector<std::string>& words);
// The module's MultiSz as a JSON array of UTF-8 strings.
Json MultiSzJson(const char* multiSz);

}  // namespace host
