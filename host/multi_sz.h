// MultiSz helpers for the host: settings from the command line, lists as JSON.
#pragma once

#include <string>
#include <vector>

namespace host {

// "KW=OPT,KW=OPT" into keyword, option, keyword, option, closing NUL. A word
// without '=' or an empty keyword is malformed.
bool SettingsToMultiSz(const std::string& settings, std::vector<char>* out, std::string* error);
// Builds the MultiSz from separate words.
std::vector<char> WordsToMultiSz(const std::vector<std::string>& words);
std::string MultiSzJson(const char* multiSz);

}  // namespace host
