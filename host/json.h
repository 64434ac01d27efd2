// JSON as the host writes it: nlohmann's ordered flavour, so that keys keep
// the documented order, and every string already UTF-8 (see text.h).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace host {

using Json = nlohmann::ordered_json;

// The one rule of the host's JSON: null for no answer, "" for an empty text.
// A module or option-library text: null only for a null pointer.
Json ModuleText(const char* text);
// A text the host made itself, where an empty one means there is none.
Json TextOrNull(const std::string& utf8);

// How text output spells no answer, everywhere.
inline constexpr char kNoAnswer[] = "(none)";

// One JSON document on stdout, indented, ending with a line feed.
void PrintJson(const Json& value);
// One line, with ", " and ": " between items, for values inside text output;
// null shows as kNoAnswer.
std::string InlineJson(const Json& value);

}  // namespace host
