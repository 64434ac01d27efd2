// An answer decoded for printing: named fields in order, shown as a readable
// list or as JSON for scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct AnswerField {
  std::string name;
  std::string value;
  bool quoted = false;  // a text (JSON string) rather than a number, list or null
};

struct Answer {
  std::vector<AnswerField> fields;

  void Number(const std::string& name, std::uint64_t value);
  void Hex(const std::string& name, std::uint64_t value, int digits);
  void Text(const std::string& name, const char* text);  // null prints as null
  void Raw(const std::string& name, const std::string& json);  // already JSON (lists, objects)
};

std::string JsonQuote(const std::string& text);
void PrintAnswer(const Answer& answer, bool json);

}  // namespace host
