/*
 * Converts between UTF-16 and 8-bit text by measuring first, then filling a string of the measured
 * size; FromModule goes through UTF-16 to reach UTF-8.
 */
#include "host/text.h"

#include <windows.h>

namespace host {
namespace {

std::string Narrow(const std::wstring& text, UINT codePage, bool* ok) {
  BOOL defaulted = FALSE;
  // CP_UTF8 refuses the used-default flag; every UTF-16 text has a UTF-8 form.
  BOOL* report = codePage == CP_UTF8 ? nullptr : &defaulted;
  // The explicit length leaves out the closing NUL, so n counts text bytes alone; empty text gives
  // 0 and skips the second call.
  const int n =
      WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, report);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, report);
  if (ok != nullptr && defaulted) *ok = false;
  return out;
}

}  // namespace

std::string ToModule(const std::wstring& text, bool* ok) { return Narrow(text, CP_ACP, ok); }

std::string FromModule(const char* text) {
  if (text == nullptr || *text == '\0') return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // Length -1 makes n count the NUL: "abc" gives n = 4 and a three-character string.
  std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  return Utf8(wide);
}

std::string Utf8(const std::wstring& text) { return Narrow(text, CP_UTF8, nullptr); }

}  // namespace host
