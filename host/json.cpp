/*
 * Builds and prints the host's JSON, and renders the same values as aligned text. PrintRecord
 * chooses between the two: ToJson and PrintJson for data, InlineJson for values inside text lines.
 */
#include "host/json.h"

#include <algorithm>
#include <cstdio>

#include "host/record.h"
#include "host/text.h"

namespace host {

Json ModuleText(const char* text) { return text == nullptr ? Json(nullptr) : Json(FromModule(text)); }

Json TextOrNull(const std::string& utf8) { return utf8.empty() ? Json(nullptr) : Json(utf8); }

void PrintJson(const Json& value) {
  // Invalid UTF-8 is replaced instead of making dump throw.
  const std::string text = value.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
  std::printf("%s\n", text.c_str());
}

std::string InlineJson(const Json& value) {
  const auto scalar = [](const Json& v) {
    return v.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
  };
  if (value.is_array()) {
    std::string out = "[";
    // A size above 1 means an item already follows the bracket, so [1, null] becomes "[1,
    // (none)]".
    for (const Json& item : value) out += (out.size() > 1 ? ", " : "") + InlineJson(item);
    return out + "]";
  }
  if (value.is_object()) {
    std::string out = "{";
    for (const auto& [key, item] : value.items())
      out += (out.size() > 1 ? ", " : "") + scalar(Json(key)) + ": " + InlineJson(item);
    return out + "}";
  }
  return value.is_null() ? kNoAnswer : scalar(value);
}

Json Record::ToJson() const {
  Json object = Json::object();
  // A repeated key keeps its first position and takes the last value.
  for (const Field& f : fields) object[f.key] = f.value;
  return object;
}

void PrintRecord(const Record& record, bool json) {
  if (json) return PrintJson(record.ToJson());
  // A first pass finds the longest label: with labels of 4 and 7 bytes, the shorter gets three
  // padding spaces before the two-space gap.
  std::size_t width = 0;
  for (const Record::Field& f : record.fields) width = std::max(width, f.label.size());
  // A text shows between quotes as it is (a Windows path keeps single
  // backslashes); lists and records show as inline JSON.
  for (const Record::Field& f : record.fields) {
    const std::string shown = f.value.is_string() ? "\"" + f.value.get<std::string>() + "\"" : InlineJson(f.value);
    std::printf("%-*s  %s\n", static_cast<int>(width), f.label.c_str(), shown.c_str());
  }
}

}  // namespace host
