/*
 * Loads the module library, resolves its entry point, and converts wide text for messages and
 * calls.
 */
#include "host/loaded_module.h"

namespace host {

// With -1 as input length, n counts the terminator: "ab" gives 3, so the string holds 2. Both 0
// (failure) and 1 (empty text) yield an empty string.
std::string Narrow(const std::wstring& text, unsigned codePage) {
  const int n = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(codePage, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring DefaultModulePath() {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + L"dezariz.dll";
}

bool LoadedModule::Load(const std::wstring& path, std::string* error) {
  path_ = path;
  module_ = LoadLibraryW(path.c_str());
  if (module_ == nullptr) {
    *error = "cannot load module " + Narrow(path) + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // If the export is missing, the handle stays set and the destructor frees it.
  entry_ = reinterpret_cast<OupmFunctionPtr>(reinterpret_cast<void*>(GetProcAddress(module_, "OupmFunction")));
  if (entry_ == nullptr) {
    *error = Narrow(path) + " has no OupmFunction export";
    return false;
  }
  return true;
}

}  // namespace host
