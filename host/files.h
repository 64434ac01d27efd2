// Writing the host's output files. On failure the thread's last error says why
// (a missing folder, a refused path), for the one-line message.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace host {

inline bool WriteWholeFile(const std::wstring& path, const void* data, std::size_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, /*dwShareMode=*/0, /*lpSecurityAttributes=*/nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, /*hTemplateFile=*/nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return ok;
}

inline bool WriteWholeFile(const std::wstring& path, const std::string& text) {
  return WriteWholeFile(path, text.data(), text.size());
}

}  // namespace host
