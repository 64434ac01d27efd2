// fit_probe MODULE: creates every dialog of MODULE with the system's dialog
// manager and measures each static, button, check box, radio button and group
// box text in the control's own font, the way the control lays it out. One
// tab-separated line per text on stdout (UTF-8), read by tools/l10n.d/fit.py:
//   dialog control kind room_w room_h need_w need_h one_line_w line_h face points wraps linked missing
// (one_line_w: the text's width on one line, which gives the room left on a
// control that holds one line; linked: the faces that Windows' font link
// draws the letters the control's face lacks in, "-" for none; missing: how
// many letters no face draws, shown as boxes)
// Exit code 0 when every dialog could be created, 1 otherwise.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// The letters of text that the font selected into dc has no glyph for.
std::wstring Lacking(HDC dc, const std::wstring& text) {
  std::wstring letters;
  for (wchar_t ch : text)
    if (ch > L' ' && ch != L'&' && letters.find(ch) == std::wstring::npos) letters += ch;
  if (letters.empty()) return letters;
  std::vector<WORD> glyphs(letters.size());
  if (GetGlyphIndicesW(dc, letters.c_str(), static_cast<int>(letters.size()), glyphs.data(),
                       GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
    return letters;
  std::wstring lacking;
  for (size_t i = 0; i < letters.size(); ++i)
    if (glyphs[i] == 0xFFFF) lacking += letters[i];
  return lacking;
}

// The faces the system links to family (HKLM's FontLink\SystemLink: one
// "file,face" per string), in the order Windows tries them.
std::vector<std::wstring> LinkedFaces(const std::wstring& family) {
  std::vector<std::wstring> faces;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return faces;
  wchar_t data[2048] = {};
  DWORD size = sizeof(data) - 2 * sizeof(wchar_t);  // room for the closing empty string
  if (RegQueryValueExW(key, family.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS) {
    for (const wchar_t* item = data; *item != L'\0'; item += lstrlenW(item) + 1) {
      const wchar_t* comma = wcschr(item, L',');
      if (comma != nullptr && comma[1] != L'\0') faces.emplace_back(comma + 1);
    }
  }
  RegCloseKey(key);
  return faces;
}

// Which linked faces draw the letters the control's font lacks; what is
// left in lacking is drawn by none.
std::wstring LinkedDrawing(HDC dc, HFONT font, const std::wstring& family, std::wstring* lacking) {
  std::wstring used;
  LOGFONTW base{};
  GetObjectW(font, sizeof(base), &base);
  for (const std::wstring& face : LinkedFaces(family)) {
    if (lacking->empty()) break;
    LOGFONTW linked = base;
    lstrcpynW(linked.lfFaceName, face.c_str(), LF_FACESIZE);
    HFONT other = CreateFontIndirectW(&linked);
    HGDIOBJ old = SelectObject(dc, other);
    const std::wstring still = Lacking(dc, *lacking);
    SelectObject(dc, old);
    DeleteObject(other);
    if (still.size() < lacking->size()) used += (used.empty() ? L"" : L",") + face;
    *lacking = still;
  }
  return used.empty() ? L"-" : used;
}

BOOL CALLBACK CollectDialog(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  if (IS_INTRESOURCE(name))
    reinterpret_cast<std::vector<WORD>*>(param)->push_back(LOWORD(reinterpret_cast<ULONG_PTR>(name)));
  return TRUE;
}

struct Room {
  const char* kind;
  RECT text;    // where the control draws its text, in client coordinates
  UINT format;  // DrawText format the control uses
};

// Where each kind of control puts its text. Push buttons keep their 3D edge
// (2 px each side); check boxes and radio buttons put the box and a gap in
// front (the box is as wide as a menu check mark); a group box draws its
// text on the frame, inset by the frame and a blank on each side.
bool RoomOf(HWND control, Room* room) {
  wchar_t cls[32] = {};
  GetClassNameW(control, cls, 32);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  RECT client;
  GetClientRect(control, &client);
  room->text = client;
  if (lstrcmpiW(cls, L"Static") == 0) {
    const LONG type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP) return false;
    room->kind = "static";
    // Without DT_NOPREFIX, DrawText measures a mnemonic without its ampersand, as
    // the control draws it; SS_CENTERIMAGE keeps a text on one line.
    room->format = DT_EXPANDTABS | ((style & SS_CENTERIMAGE) ? DT_SINGLELINE : DT_WORDBREAK);
    if (type == SS_LEFTNOWORDWRAP) room->format = DT_EXPANDTABS | DT_SINGLELINE;
    if (style & SS_NOPREFIX) room->format |= DT_NOPREFIX;
    return true;
  }
  if (lstrcmpiW(cls, L"Button") != 0) return false;
  const LONG type = style & BS_TYPEMASK;
  const UINT lines = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  switch (type) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
      room->kind = "button";
      InflateRect(&room->text, -2, -2);
      room->format = lines;
      return true;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      room->kind = (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) ? "radio" : "checkbox";
      room->text.left += GetSystemMetrics(SM_CXMENUCHECK) + 4;
      room->format = lines;
      return true;
    case BS_GROUPBOX:
      room->kind = "groupbox";
      InflateRect(&room->text, -(GetSystemMetrics(SM_CXEDGE) + 5), 0);
      room->format = DT_SINGLELINE;
      return true;
    default:
      return false;
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fit_probe MODULE.dll\n");
    return 2;
  }
  INITCOMMONCONTROLSEX classes{sizeof(classes),
                               ICC_UPDOWN_CLASS | ICC_BAR_CLASSES | ICC_DATE_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&classes);
  HMODULE module = LoadLibraryExW(argv[1], /*hFile=*/nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    std::fprintf(stderr, "fit_probe: cannot load the module (error %lu)\n", GetLastError());
    return 2;
  }
  std::vector<WORD> dialogs;
  EnumResourceNamesW(module, RT_DIALOG, CollectDialog, reinterpret_cast<LONG_PTR>(&dialogs));
  int status = 0;
  for (WORD id : dialogs) {
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(id), /*hWndParent=*/nullptr, QuietDialog, 0);
    if (dialog == nullptr) {
      std::fprintf(stderr, "fit_probe: dialog %u cannot be created (error %lu)\n", id, GetLastError());
      status = 1;
      continue;
    }
    for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr; control = GetWindow(control, GW_HWNDNEXT)) {
      Room room{};
      if (!RoomOf(control, &room)) continue;
      const int length = GetWindowTextLengthW(control);
      if (length == 0) continue;
      std::wstring text(static_cast<size_t>(length) + 1, L'\0');
      GetWindowTextW(control, text.data(), length + 1);
      text.resize(static_cast<size_t>(length));

      HDC dc = GetDC(control);
      HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
      HGDIOBJ old = SelectObject(dc, font);
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      // The family of the font file behind the face: GetTextFaceW would name
      // "MS Shell Dlg" whatever stands in for it.
      std::wstring face = L"?";
      if (UINT size = GetOutlineTextMetricsW(dc, 0, nullptr); size != 0) {
        std::vector<BYTE> buffer(size);
        auto* outline = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
        if (GetOutlineTextMetricsW(dc, size, outline) != 0) {
          face = reinterpret_cast<const wchar_t*>(buffer.data() + reinterpret_cast<UINT_PTR>(outline->otmpFamilyName));
        }
      }
      const int width = room.text.right - room.text.left;
      const int height = room.text.bottom - room.text.top;
      // DT_CALCRECT keeps the width for wrapped text and widens it only for a
      // word (or a single line) that does not fit: exactly the cut we look for.
      RECT need{0, 0, width, 0};
      DrawTextW(dc, text.c_str(), length, &need, room.format | DT_CALCRECT);
      RECT line{0, 0, 0, 0};
      DrawTextW(dc, text.c_str(), length, &line,
                (room.format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_CALCRECT);
      const int points = MulDiv(metrics.tmHeight - metrics.tmInternalLeading, 72, GetDeviceCaps(dc, LOGPIXELSY));
      std::wstring lacking = Lacking(dc, text);
      const std::wstring linked = lacking.empty() ? L"-" : LinkedDrawing(dc, font, face, &lacking);
      SelectObject(dc, old);
      ReleaseDC(control, dc);

      std::printf("%u\t%d\t%s\t%d\t%d\t%ld\t%ld\t%ld\t%ld\t%s\t%d\t%d\t%s\t%u\n", id, GetDlgCtrlID(control), room.kind,
                  width, height, need.right - need.left, need.bottom - need.top, line.right - line.left,
                  metrics.tmHeight, Utf8(face).c_str(), points, (room.format & DT_WORDBREAK) ? 1 : 0,
                  Utf8(linked).c_str(), static_cast<unsigned>(lacking.size()));
    }
    DestroyWindow(dialog);
  }
  FreeLibrary(module);
  return status;
}
