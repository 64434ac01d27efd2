// The built module's dialogs and menus, found the way the host finds them:
// by type, identifier or name, and language, through the module's handle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/dialogs/dialog_inventory.h"
#include "tests/dialogs/dialog_template.h"

namespace dezariz::test {

constexpr LANGID kItalian = MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN);

// bin/dezariz.dll, loaded once and kept; null (with a test failure) when it
// cannot be loaded.
HMODULE DialogModule();

std::vector<std::uint16_t> ResourceIds(HMODULE module, LPCWSTR type);   // numbered resources
std::vector<std::wstring> ResourceNames(HMODULE module, LPCWSTR type);  // named resources
std::vector<LANGID> ResourceLanguages(HMODULE module, LPCWSTR type, LPCWSTR name);
std::optional<std::vector<std::uint8_t>> ResourceBytes(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID language);

// The Italian template of dialog `id`, parsed; nullopt with a reason.
std::optional<DialogTemplate> LoadDialogTemplate(HMODULE module, std::uint16_t id, std::string* error);

// The property pages and the secondary dialogs, in one list.
std::vector<ExpectedDialog> AllExpectedDialogs();

// UTF-8, for failure messages.
std::string Utf8(const std::wstring& text);

}  // namespace dezariz::test
