/*
 * Reads dialog and menu resources straight out of the loaded module and hands the tests copies
 * they can keep. The enumeration helpers pass a vector through the callback's LONG_PTR parameter,
 * and the numbered and named lists are two filters over that one enumeration. A dialog goes from
 * its resource bytes through ParseDialogTemplate into a DialogTemplate, and a failure at either
 * step comes back as nullopt.
 */
#include "tests/dialogs/module_resources.h"

#include <gtest/gtest.h>

#include "tests/support/module_under_test.h"

namespace dezariz::test {
namespace {

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  auto* names = reinterpret_cast<std::vector<NameOrOrdinal>*>(param);
  NameOrOrdinal n;
  // A numbered resource arrives as a pointer whose value is the number itself: 10100 becomes
  // ordinal 10100. Dereferencing it as a string would read an invalid address, so this test must
  // come first.
  if (IS_INTRESOURCE(name)) {
    n.isOrdinal = true;
    n.ordinal = static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(name));
  } else {
    n.name = name;
  }
  names->push_back(n);
  // Returning FALSE here would end the enumeration after the first name.
  return TRUE;
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  reinterpret_cast<std::vector<LANGID>*>(param)->push_back(language);
  return TRUE;
}

std::vector<NameOrOrdinal> Names(HMODULE module, LPCWSTR type) {
  std::vector<NameOrOrdinal> names;
  EnumResourceNamesW(module, type, CollectName, reinterpret_cast<LONG_PTR>(&names));
  return names;
}

}  // namespace

HMODULE DialogModule() {
  // The load runs on the first call only. A null result is kept too, so every later call reports
  // the failure again without retrying.
  static const HMODULE module = LoadLibraryW(ModulePath().c_str());
  if (module == nullptr) ADD_FAILURE() << "cannot load " << Utf8(ModulePath()) << ", error " << GetLastError();
  return module;
}

std::vector<std::uint16_t> ResourceIds(HMODULE module, LPCWSTR type) {
  std::vector<std::uint16_t> ids;
  for (const NameOrOrdinal& n : Names(module, type))
    if (n.isOrdinal) ids.push_back(n.ordinal);
  return ids;
}

std::vector<std::wstring> ResourceNames(HMODULE module, LPCWSTR type) {
  std::vector<std::wstring> names;
  for (const NameOrOrdinal& n : Names(module, type))
    if (!n.isOrdinal) names.push_back(n.name);
  return names;
}

std::vector<LANGID> ResourceLanguages(HMODULE module, LPCWSTR type, LPCWSTR name) {
  std::vector<LANGID> languages;
  EnumResourceLanguagesW(module, type, name, CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
  return languages;
}

std::optional<std::vector<std::uint8_t>> ResourceBytes(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID language) {
  HRSRC found = FindResourceExW(module, type, name, language);
  if (found == nullptr) return std::nullopt;
  HGLOBAL loaded = LoadResource(module, found);
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
  if (bytes == nullptr) return std::nullopt;
  // The length comes from the resource itself, so the parser's bounds checks stop at this
  // resource's end rather than running on into the rest of the module.
  return std::vector<std::uint8_t>(bytes, bytes + SizeofResource(module, found));
}

std::optional<DialogTemplate> LoadDialogTemplate(HMODULE module, std::uint16_t id, std::string* error) {
  const auto bytes = ResourceBytes(module, RT_DIALOG, MAKEINTRESOURCEW(id), kItalian);
  if (!bytes) {
    *error = "no Italian dialog " + std::to_string(id);
    return std::nullopt;
  }
  DialogTemplate t;
  t.resourceId = id;
  if (!ParseDialogTemplate(bytes->data(), bytes->size(), &t, error)) return std::nullopt;
  return t;
}

std::vector<ExpectedDialog> AllExpectedDialogs() {
  std::vector<ExpectedDialog> all = PageDialogs();
  // The range loop keeps the returned temporary alive, so its elements can be moved from. Property
  // pages stay first in the result.
  for (ExpectedDialog& d : SecondaryDialogs()) all.push_back(std::move(d));
  return all;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  // With an explicit length, the count excludes a terminating NUL: one U+00E9 gives n = 2, exactly
  // the string's size.
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace dezariz::test
