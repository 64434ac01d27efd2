/*
 * Collects the named values of an answer and prints them as one JSON object or as aligned lines.
 * The adding methods turn each value into text at once and append it, so fields come out in call
 * order. PrintAnswer then only looks at the quoted flag to choose between JsonQuote and the text
 * as it stands.
 */
#include "host/answer.h"

#include <algorithm>
#include <cstdio>

namespace host {

void Answer::Number(const std::string& name, std::uint64_t value) {
  fields.push_back({name, std::to_string(value)});
}

void Answer::Hex(const std::string& name, std::uint64_t value, int digits) {
  char text[32];
  // The quotes are part of the value because JSON has no hex numbers; the field stays unquoted, or
  // they would be escaped again. 255 with 4 digits gives "0x00FF".
  std::snprintf(text, sizeof text, "\"0x%0*llX\"", digits, static_cast<unsigned long long>(value));
  fields.push_back({name, text});
}

void Answer::Text(const std::string& name, const char* text) {
  if (text == nullptr) fields.push_back({name, "null"});
  else fields.push_back({name, text, true});
}

void Answer::Raw(const std::string& name, const std::string& json) { fields.push_back({name, json}); }

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  // As unsigned char, bytes from 0x80 up (UTF-8 text) stay above the control range and pass
  // through unchanged.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void PrintAnswer(const Answer& answer, bool json) {
  if (json) {
    std::printf("{");
    for (std::size_t i = 0; i < answer.fields.size(); ++i) {
      const AnswerField& f = answer.fields[i];
      std::printf("%s%s: %s", i ? ", " : "", JsonQuote(f.name).c_str(),
                  f.quoted ? JsonQuote(f.value).c_str() : f.value.c_str());
    }
    std::printf("}\n");
    return;
  }
  std::size_t width = 0;
  for (const AnswerField& f : answer.fields) width = std::max(width, f.name.size());
  for (const AnswerField& f : answer.fields) {
    const std::string shown = f.quoted ? JsonQuote(f.value) : f.value;
    std::printf("%-*s  %s\n", static_cast<int>(width), f.name.c_str(), shown.c_str());
  }
}

}  // namespace host
