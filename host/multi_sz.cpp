/*
 * Converts between lists of words and the MultiSz form, in which each word ends in NUL and an
 * extra NUL closes the list.
 */
#include "host/multi_sz.h"

#include <algorithm>
#include <cstring>

#include "host/text.h"

namespace host {

std::vector<char> WordsToMultiSz(const std::vector<std::string>& words) {
  std::vector<char> out;
  for (const std::string& w : words) {
    out.insert(out.end(), w.begin(), w.end());
    out.push_back('\0');
  }
  out.push_back('\0');
  return out;
}

// On failure out is left untouched. Empty settings are valid and give just the closing NUL.
bool SettingsToMultiSz(const std::string& settings, std::vector<char>* out, std::string* error) {
  std::vector<std::string> words;
  std::size_t at = 0;
  // Using <= lets a trailing comma be seen: in "A=1," the position reaches 4, the size, and the
  // empty item is refused.
  while (!settings.empty() && at <= settings.size()) {
    const std::size_t comma = std::min(settings.find(',', at), settings.size());
    const std::string item = settings.substr(at, comma - at);
    // Only the first '=' splits, so "A=B=C" gives the option "B=C".
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) {
      *error = "malformed setting '" + FromModule(item.c_str()) + "': expected KEYWORD=OPTION";
      return false;
    }
    words.push_back(item.substr(0, eq));
    words.push_back(item.substr(eq + 1));
    at = comma + 1;
  }
  *out = WordsToMultiSz(words);
  return true;
}

Json MultiSzJson(const char* multiSz) {
  Json list = Json::array();
  for (const char* s = multiSz; *s != '\0'; s += std::strlen(s) + 1) list.push_back(FromModule(s));
  return list;
}

}  // namespace host
