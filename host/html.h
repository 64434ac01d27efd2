// Text for the gallery pages: UTF-8 with the characters HTML gives a meaning
// escaped, so captions and notes show as written.
#pragma once

#include <string>

namespace host {

inline std::string Html(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace host
