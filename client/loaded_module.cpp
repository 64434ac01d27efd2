/*
 * Keeps one library handle and its entry point together, both set or both null between calls, and
 * turns Windows error codes into text. Load and move assignment release the held library through
 * Free before taking another, so one owner never holds two.
 */
#include "client/loaded_module.h"

#include <utility>

namespace dezariz::client {

LoadedModule& LoadedModule::operator=(LoadedModule&& other) noexcept {
  if (this != &other) {
    Free();
    libraryPath = std::move(other.libraryPath);
    // Nulling the source's handle makes its later Free return at once, so the library is freed
    // once.
    library = std::exchange(other.library, nullptr);
    entryPoint = std::exchange(other.entryPoint, nullptr);
    lastError = other.lastError;
    missingExport = other.missingExport;
  }
  return *this;
}

bool LoadedModule::Load(const std::wstring& path) {
  Free();
  libraryPath = path;
  missingExport = false;
  library = LoadLibraryW(path.c_str());
  if (library == nullptr) {
    lastError = GetLastError();
    return false;
  }
  entryPoint = reinterpret_cast<OupmFunctionPtr>(reinterpret_cast<void*>(GetProcAddress(library, OUPM_EXPORT_NAME)));
  if (entryPoint == nullptr) {
    // Read before Free, whose early return depends on the handle alone, so a library without the
    // export is still unloaded.
    lastError = GetLastError();
    missingExport = true;
    Free();
    return false;
  }
  lastError = ERROR_SUCCESS;
  return true;
}

void LoadedModule::Free() {
  if (library == nullptr) return;
  const DWORD last = GetLastError();
  FreeLibrary(library);
  SetLastError(last);
  library = nullptr;
  entryPoint = nullptr;
}

std::wstring BesideProgram(const wchar_t* fileName) {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  // With no separator, npos + 1 wraps to 0 and fileName is returned alone.
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + fileName;
}

std::string SystemMessage(DWORD code, const std::string& insert) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      /*lpSource=*/nullptr, code, /*dwLanguageId=*/0, reinterpret_cast<wchar_t*>(&text), 0, /*Arguments=*/nullptr);
  std::wstring message(text != nullptr ? text : L"", n);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  if (message.empty()) return "unknown error";
  // Length -1 counts the NUL: "abc" gives size 4 and a string of 3.
  const int size = WideCharToMultiByte(CP_UTF8, 0, message.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, message.c_str(), -1, out.data(), size, nullptr, nullptr);
  std::string filled;
  // Scans out, not filled, so a "%1" inside insert stays literal.
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '%' && i + 1 < out.size() && out[i + 1] >= '1' && out[i + 1] <= '9') {
      filled += insert;
      ++i;
    } else {
      filled += out[i];
    }
  }
  return filled;
}

}  // namespace dezariz::client
