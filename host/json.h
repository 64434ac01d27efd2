// JSON as the host writes it: nlohmann's ordered flavour, so that keys keep
// the documented order, and every string already UTF-8 (see text.h).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace host {

using Json = nlohmann::ordered_json;

// A text, or null for no answer (a null pointer or an empty text).
Json TextOrNull(const std::string& utf8);

// One JSON document on stdout, indented, ending with a line feed.
void PrintJson(const Json& value);
// One line, with ", " and ": " between items, for values inside text output.
std::string InlineJson(const Json& value);

}  // namespace host
