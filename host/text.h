// The host's two text rules. What it hands the module (and the option
// library through it) is in the process's ANSI code page, as the module reads
// it; what it prints, text or JSON, is UTF-8. Every conversion goes through
// these functions, once, at the edge.
#pragma once

#include <string>

namespace host {

// Command-line text (UTF-16) for the module: the ANSI code page. ok is set
// false when a character has no ANSI form (the module could never see it) and
// left alone otherwise, so that one flag can answer for several texts.
std::string ToModule(const std::wstring& text, bool* ok = nullptr);
// A module or option-library text (ANSI code page) for printing; null stays empty.
std::string FromModule(const char* text);
// Windows' own UTF-16 texts (paths, captions, resource strings) for printing.
std::string Utf8(const std::wstring& text);

}  // namespace host
