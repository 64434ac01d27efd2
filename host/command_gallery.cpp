// gallery DIR: creates every dialog of the module as the host does, saves a
// picture of each as DIR\<id>.png and writes DIR\index.html showing them all,
// by dialog group with a table of contents, and the pop-up menus' items; the
// pictures of DIR\images link back to the dialogs that show them. The pages'
// own words are English (lang "en"); each text taken from the module is
// marked with the language its dialogs are stored under, which also gives the
// titles' language name and the time picker's format.
//
// Wine's null display driver paints nothing, so this runs on a real display:
// tools/gallery starts one with Xvfb and Wine's X11 driver.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/files.h"
#include "host/gdi.h"
#include "host/html.h"
#include "host/image_gallery.h"
#include "host/json.h"
#include "host/png_writer.h"
#include "host/resource_walk.h"
#include "host/text.h"

namespace host {
namespace {

// What is known of one dialog after ShootDialog: the template's facts, the state of its controls
// and the result of the capture. Gallery keeps one for each dialog, and the page is written from
// them after the last picture.
struct Shot {
  std::uint16_t id = 0;
  std::wstring caption;
  // True for a DIALOGEX template, false for the older DIALOG form.
  bool extended = false;
  int cx = 0, cy = 0;  // dialog units, from the template
  int controls = 0;
  // Control identifiers, in the order of the dialog's child windows.
  std::vector<int> hidden;
  std::vector<int> disabled;
  // Set by Capture. A blank dialog fails ShootDialog, so none reaches the page.
  bool blank = false;
};

// What the resource scripts say of a dialog (tools/gallery passes them in
// with --index): its symbolic name, its group and the pictures it names.
struct DialogNotes {
  std::string name;
  std::string group;
  // Same form as PictureKey builds, because the two are compared as texts.
  std::vector<std::string> pictures;  // "bitmap:12222", "icon:10005"
};

// The language the module's dialogs are stored under, for the pages.
struct PageLanguage {
  LCID lcid = 0;
  std::string tag;   // for lang=""
  std::string name;  // in English, for the titles
  // Picture strings such as "HH:mm:ss", handed to the date and time pickers.
  std::wstring timeFormat, dateFormat;
};

// Returning TRUE for WM_INITDIALOG lets the dialog manager set the first focus; FALSE for the rest
// leaves them to its default handling. Nothing fills the controls, so the picture shows what the
// template alone gives.
INT_PTR CALLBACK GalleryDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

bool RegisterCommonControls() {
  // The host registers these before it creates a dialog that holds one.
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  // The library is not freed again, since the window classes registered below belong to it.
  if (comctl == nullptr) return false;
  using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  auto init = reinterpret_cast<InitFunction>(reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")));
  // The date classes cover the date and time picker. A dialog with a control of an unregistered
  // class would not be created at all, so this runs before the first ShootDialog.
  const INITCOMMONCONTROLSEX classes{sizeof classes,
                                     ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES | ICC_DATE_CLASSES};
  return init != nullptr && init(&classes);
}

std::wstring LocaleText(LCID lcid, LCTYPE type) {
  wchar_t text[128] = {};
  // The call returns 0 on failure, which becomes an empty text; LanguageOfModule then puts its own
  // default in place.
  return GetLocaleInfoW(lcid, type, text, 128) ? text : L"";
}

// Takes the language of the first dialog for the whole module, and Italian when there are no
// dialogs. Every text field gets some value, so the pages and the pickers never receive an empty
// tag, name or format.
PageLanguage LanguageOfModule(HMODULE module, const std::vector<std::uint16_t>& dialogs) {
  PageLanguage language;
  const WORD id =
      dialogs.empty() ? MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN) : LanguageOf(module, RT_DIALOG, dialogs[0]);
  language.lcid = MAKELCID(id, SORT_DEFAULT);
  wchar_t tag[LOCALE_NAME_MAX_LENGTH] = {};
  // Windows' pseudo locale is not one Wine lists.
  const bool pseudo = PRIMARYLANGID(id) == 0x101;
  if (pseudo) {
    language.tag = "qps-ploc", language.name = "pseudo-locale";
  } else if (LCIDToLocaleName(language.lcid, tag, LOCALE_NAME_MAX_LENGTH, 0) != 0) {
    language.tag = Utf8(tag);
    language.name = Utf8(LocaleText(language.lcid, LOCALE_SENGLISHDISPLAYNAME));
  }
  // "und" is the standard tag for an undetermined language, so the lang attribute stays valid.
  if (language.tag.empty()) language.tag = "und";
  if (language.name.empty()) language.name = "language " + std::to_string(id);
  // The pseudo locale may have no formats of its own to ask for, so US English ones stand in.
  const LCID formats = pseudo ? MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT) : language.lcid;
  language.timeFormat = LocaleText(formats, LOCALE_STIMEFORMAT);
  language.dateFormat = LocaleText(formats, LOCALE_SSHORTDATE);
  // Fallbacks in the same picture syntax, for a system that does not know the locale.
  if (language.timeFormat.empty()) language.timeFormat = L"HH:mm:ss";
  if (language.dateFormat.empty()) language.dateFormat = L"yyyy-MM-dd";
  return language;
}

std::string ModuleFileName(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  const std::wstring whole(path, n);
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // kept.
  return Utf8(whole.substr(whole.find_last_of(L"\\/") + 1));
}

// Appends to text, so the caller passes an empty string. On failure the bytes read so far stay in
// it, and the last error tells the caller why.
bool ReadWholeFile(const std::wstring& path, std::string* text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, /*lpSecurityAttributes=*/nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, /*hTemplateFile=*/nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE) && read > 0) text->append(buffer, read);
  // CloseHandle may change the last error, so the read's error is saved first and set again
  // afterwards for the caller's GetLastError.
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return ok;
}

// Lines of "id TAB IDD_NAME TAB group TAB pictures"; groups keep the file's order.
std::map<std::uint16_t, DialogNotes> ParseIndex(const std::string& text, std::vector<std::string>* groups) {
  // Cuts the text into lines and each line into fields at the tabs. Lines that do not give at
  // least three fields are passed over without an error, so blank lines are allowed.
  std::map<std::uint16_t, DialogNotes> notes;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> fields;
    // The test is from <= end, not <, so that an empty last field still counts: "7", "NAME" and a
    // closing tab give three fields, the third one empty.
    for (std::size_t from = at; from <= end;) {
      std::size_t tab = text.find('\t', from);
      if (tab == std::string::npos || tab > end) tab = end;
      fields.push_back(text.substr(from, tab - from));
      from = tab + 1;
    }
    at = end + 1;
    // The fourth field may be missing, for a dialog that names no pictures.
    if (fields.size() < 3 || fields[0].empty()) continue;
    // A second line for the same identifier replaces the name and group and adds its pictures to
    // those already there.
    DialogNotes& note = notes[static_cast<std::uint16_t>(std::strtoul(fields[0].c_str(), nullptr, 10))];
    note.name = fields[1];
    note.group = fields[2];
    // Entered at first sight only, which gives the file's order without repeats.
    if (std::find(groups->begin(), groups->end(), note.group) == groups->end()) groups->push_back(note.group);
    if (fields.size() > 3) {
      // "bitmap:12222,icon:10005" has its comma at 12, so the second key starts at 13 and ends at
      // 23, the length of the text; from is then 24 and the loop stops.
      for (std::size_t from = 0; from < fields[3].size();) {
        std::size_t comma = fields[3].find(',', from);
        if (comma == std::string::npos) comma = fields[3].size();
        note.pictures.push_back(fields[3].substr(from, comma - from));
        from = comma + 1;
      }
    }
  }
  return notes;
}

// Template kind and size, read from the first bytes of the template.
void ReadTemplateHeader(HMODULE module, std::uint16_t id, Shot* shot) {
  // Needed because the created window has a size in pixels only, while the page states dialog
  // units. When the template cannot be read the shot keeps its zeros.
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
  const auto* bytes = found ? static_cast<const BYTE*>(LockResource(LoadResource(module, found))) : nullptr;
  // 26 bytes is the end of the last field read below: the height of an extended template lies at
  // 24 and 25.
  if (bytes == nullptr || SizeofResource(module, found) < 26) return;
  // Signed 16-bit values, low byte first: 0x2C 0x01 is 300. Reading bytes avoids any need for
  // alignment.
  auto word = [&](int at) { return static_cast<int>(static_cast<short>(bytes[at] | bytes[at + 1] << 8)); };
  // An extended template opens with version 1 and the mark 0xFFFF; a plain one opens with its
  // 32-bit style instead.
  shot->extended = word(0) == 1 && (bytes[2] | bytes[3] << 8) == 0xFFFF;
  // The plain header has 10 bytes before x and y (style, extended style, item count), the extended
  // one 18, as it adds version, mark and help identifier.
  const int sizeAt = shot->extended ? 22 : 14;  // after x and y
  shot->cx = word(sizeAt);
  shot->cy = word(sizeAt + 2);
}

// Ten rounds with a 20 ms pause take at least 200 ms. A single pass would miss messages that the
// display sends only after the first ones are answered.
void PumpMessages() {
  // Painting under X11 arrives through the queue; let it settle.
  for (int round = 0; round < 10; ++round) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(20);
  }
}

bool IsEmptyPicture(HWND child) {
  wchar_t cls[32] = {};
  GetClassNameW(child, cls, 32);
  // Window class names ignore case, so the comparison does too.
  if (_wcsicmp(cls, L"Static") != 0) return false;
  // The low bits of a static control's style are one type number, not flags, so they are masked
  // and compared as a whole.
  const LONG type = GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK;
  if (type == SS_BITMAP) return SendMessageW(child, STM_GETIMAGE, IMAGE_BITMAP, 0) == 0;
  if (type == SS_ICON) return SendMessageW(child, STM_GETICON, 0, 0) == 0;
  return false;
}

// A display that painted nothing leaves the client area one colour.
bool ClientIsBlank(HWND dialog, const RECT& window, const std::uint32_t* px, int w, int h) {
  // The pixels cover the whole window with its frame, so the client area's screen position is
  // turned into an offset inside the picture. The frame is left out because it could have colours
  // even when the dialog's inside has none.
  RECT client;
  GetClientRect(dialog, &client);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  std::set<std::uint32_t> colours;
  // With the window's top at 0, the client area starting at 26 and 200 high, rows 26 to 225 are
  // looked at. The tests against h and w keep the reading inside the buffer.
  for (int y = origin.y - window.top; y < origin.y - window.top + client.bottom && y < h; ++y)
    for (int x = origin.x - window.left; x < origin.x - window.left + client.right && x < w; ++x)
      if (colours.size() < 4) colours.insert(px[y * w + x] & 0xFFFFFF);
  // One or two colours count as blank, three are enough to pass; the set stops growing at four, as
  // more would not change the result.
  return colours.size() < 3;
}

// Empty picture places get a dotted outline, so that the layout shows where
// the host puts its images.
void OutlineEmptyPictures(HWND dialog, const RECT& window, HDC memory) {
  // Declared before the selection that uses it, so it is destroyed after it.
  PenOwner pen(CreatePen(PS_DOT, 1, RGB(128, 128, 128)));
  Selection penSelected(memory, pen.get());
  // Rectangle fills its inside with the current brush; the null brush leaves the dialog's own
  // pixels there.
  Selection brushSelected(memory, GetStockObject(NULL_BRUSH));
  // The gaps between the pen's dots would otherwise be painted in the background colour.
  SetBkMode(memory, TRANSPARENT);
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    // A hidden control is not in the picture, so it gets no outline either.
    if (!IsWindowVisible(c) || !IsEmptyPicture(c)) continue;
    RECT r;
    GetWindowRect(c, &r);
    // The memory picture has the window's top left corner at 0,0, so the window's screen position
    // is taken off.
    Rectangle(memory, r.left - window.left, r.top - window.top, r.right - window.left, r.bottom - window.top);
  }
}

// Captures the window from the screen.
bool Capture(HWND dialog, RgbImage* image, bool* blank) {
  // Reads whatever the screen shows at the window's place, so the dialog must be on top and fully
  // painted by now; ShootDialog sees to both.
  RECT window;
  GetWindowRect(dialog, &window);
  const int w = window.right - window.left, h = window.bottom - window.top;
  WindowDc screen(nullptr);
  DcOwner memory(CreateCompatibleDC(screen.get()));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down
  info.bmiHeader.biPlanes = 1;
  // With four bytes a pixel the rows need no padding, so a pixel is simply at y * w + x.
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  BitmapOwner bitmap(CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (bitmap.get() == nullptr) return false;
  Selection selected(memory.get(), bitmap.get());
  const bool ok = BitBlt(memory.get(), 0, 0, w, h, screen.get(), window.left, window.top, SRCCOPY) != FALSE;
  // GDI may hold drawing calls back in a batch. They must be finished before the bitmap's memory
  // is read directly, here and again after the outlines.
  GdiFlush();
  const auto* px = static_cast<const std::uint32_t*>(bits);
  *blank = ClientIsBlank(dialog, window, px, w, h);
  // Only after the blank check: the outlines bring a colour of their own and could make an
  // unpainted dialog pass.
  OutlineEmptyPictures(dialog, window, memory.get());
  GdiFlush();
  image->width = w;
  image->height = h;
  image->pixels.resize(static_cast<std::size_t>(w) * h * 3);
  // Each pixel is 0x00RRGGBB: 0x00129A56 becomes the bytes 0x12, 0x9A, 0x56.
  for (int i = 0; i < w * h; ++i) {
    const std::uint32_t p = px[i];
    image->pixels[i * 3 + 0] = static_cast<std::uint8_t>(p >> 16);
    image->pixels[i * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
    image->pixels[i * 3 + 2] = static_cast<std::uint8_t>(p);
  }
  return ok;
}

// {5, 12} gives "5, 12"; an empty list gives an empty text.
std::string IdList(const std::vector<int>& ids) {
  std::string out;
  for (int id : ids) out += (out.empty() ? "" : ", ") + std::to_string(id);
  return out;
}

// A pop-up menu's items, for the page and as data.
std::string MenuHtml(HMODULE module, const std::wstring& name, const std::string& tag, Json* data) {
  // Builds the same menu twice in one pass, as a list item for the page and as data. A menu that
  // cannot be loaded is named as such and has an empty item list, without failing the gallery.
  std::string out = "<li><b>" + Html(Utf8(name)) + "</b>: ";
  *data = {{"name", Utf8(name)}, {"items", Json::array()}};
  HMENU menu = LoadMenuW(module, name.c_str());
  // The items are one level down: the loaded menu is a bar whose first entry is the pop-up.
  HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
  if (popup == nullptr) return out + "cannot be loaded</li>\n";
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(popup, i, text, 128, MF_BYPOSITION);
    // Identifiers are read by position, as separators have none to search by.
    const UINT id = GetMenuItemID(popup, i);
    out += i ? " · " : "";
    // An empty text is what tells a separator here; its identifier is then null in the data.
    out += text[0] ? "“<span lang=\"" + Html(tag) + "\">" + Html(Utf8(text)) + "</span>” (" + std::to_string(id) + ")"
                   : std::string("separator");
    (*data)["items"].push_back({{"text", TextOrNull(Utf8(text))}, {"id", text[0] ? Json(id) : Json(nullptr)}});
  }
  // Destroys the pop-up as well, since it belongs to the loaded menu.
  DestroyMenu(menu);
  return out + "</li>\n";
}

// Wine's null display driver accepts every drawing call and keeps nothing:
// a window painted in a known colour and read back from the screen shows
// whether this display paints.
bool DisplayPaints() {
  // An unusual colour, so that a desktop already showing it at the tested point is unlikely.
  constexpr COLORREF kProbe = RGB(0x12, 0x9A, 0x56);
  BrushOwner brush(CreateSolidBrush(kProbe));
  WNDCLASSW wc{};
  // The default procedure erases the window with the class brush, which is all the painting this
  // probe needs.
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = brush.get();
  wc.lpszClassName = L"DezarizDisplayProbe";
  RegisterClassW(&wc);
  // Without a frame and above other windows, the 32 by 32 square covers the point 16,16 that is
  // read back.
  HWND probe = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 32, 32, nullptr,
                               nullptr, wc.hInstance, nullptr);
  bool paints = false;
  if (probe != nullptr) {
    UpdateWindow(probe);
    PumpMessages();
    paints = GetPixel(WindowDc(nullptr).get(), 16, 16) == kProbe;
    // The window goes before its class, which cannot be unregistered while a window of it exists.
    DestroyWindow(probe);
  }
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
  return paints;
}

// Makes what the gallery shows independent of the day and of the machine:
// a date or time picker shows a fixed moment, in the module language's format.
void FixVaryingControls(HWND dialog, const PageLanguage& language) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[64] = {};
    GetClassNameW(c, cls, 64);
    // Other controls hold nothing that depends on the clock here, so only pickers are changed.
    if (_wcsicmp(cls, DATETIMEPICK_CLASSW) != 0) continue;
    SYSTEMTIME fixed{};
    fixed.wYear = 2026, fixed.wMonth = 1, fixed.wDay = 15, fixed.wHour = 9, fixed.wMinute = 30;
    SendMessageW(c, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&fixed));
    // DTS_TIMEFORMAT is 0x09 and shares bit 0x01 with the up-down style. A date picker with arrows
    // gives 0x01, not 0x09, and is rightly taken for a date; a test for non-zero would call it a
    // time.
    const bool time = (GetWindowLongW(c, GWL_STYLE) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
    const std::wstring& format = time ? language.timeFormat : language.dateFormat;
    SendMessageW(c, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(format.c_str()));
  }
}

// Creates one dialog, reads what it holds and pictures it; error says why not.
bool ShootDialog(HMODULE module, std::uint16_t id, const PageLanguage& language, Shot* shot, RgbImage* image,
                 std::string* error) {
  // The order matters: the controls are read and the pickers fixed before the dialog is shown, it
  // is then painted and captured, and it is destroyed whether or not the capture worked.
  shot->id = id;
  ReadTemplateHeader(module, id, shot);
  HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(id), nullptr, GalleryDialog, 0);
  if (dialog == nullptr) {
    *error = "dialog " + std::to_string(id) + " cannot be created: " + WindowsError(GetLastError());
    return false;
  }
  wchar_t caption[256] = {};
  GetWindowTextW(dialog, caption, 256);
  shot->caption = caption;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    ++shot->controls;
    // The style bit is read, not IsWindowVisible, which is also false for each child while the
    // dialog itself is not shown yet.
    if (!(GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE)) shot->hidden.push_back(GetDlgCtrlID(c));
    if (!IsWindowEnabled(c)) shot->disabled.push_back(GetDlgCtrlID(c));
  }
  FixVaryingControls(dialog, language);
  // At the screen's corner and on top, so that as much of the dialog as possible is on the display
  // and nothing covers it.
  SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(dialog);
  PumpMessages();
  // Without a window manager activation is not reliable; draw the caption
  // as active, as a dialog that was just opened would be.
  SendMessageW(dialog, WM_NCACTIVATE, TRUE, 0);
  // RDW_FRAME redraws the caption in its new state, and RDW_UPDATENOW paints before the call
  // returns.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages();
  const bool captured = Capture(dialog, image, &shot->blank);
  DestroyWindow(dialog);
  if (!captured) *error = "dialog " + std::to_string(id) + " cannot be read back from the display";
  if (captured && shot->blank) *error = "dialog " + std::to_string(id) + " came out blank: nothing was painted";
  // A blank picture is a failure too: it would otherwise be saved as if the dialog looked like
  // that.
  return captured && !shot->blank;
}

// Both pages share one look, narrow enough for a 1400 px window.
const char kStyle[] =
    "<style>body{font-family:sans-serif;margin:2em;background:#e8e8e8;max-width:1320px}"
    "main{display:flex;flex-wrap:wrap;gap:2em}figure{margin:0;background:#fff;padding:1em;"
    "box-shadow:0 1px 3px #999;max-width:100%;box-sizing:border-box}figure img{max-width:100%}"
    "figcaption{max-width:600px;margin-top:.5em;font-size:90%}nav ol{columns:2}nav li{margin:.15em 0}"
    "table{border-collapse:collapse;width:100%;table-layout:fixed;background:#fff}"
    "td,th{border:1px solid #bbb;padding:4px 8px;text-align:left;vertical-align:middle;overflow-wrap:anywhere}"
    "td img{max-width:100%;height:auto;image-rendering:pixelated;image-rendering:crisp-edges}"
    "</style>";

// Leaves the body open; the caller writes the closing tags.
std::string PageHead(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + Html(title) + "</title>\n" +
         kStyle + "</head><body>\n";
}

// A text of the module, in the module's language within the English page.
std::string ModuleText(const PageLanguage& language, const std::wstring& text) {
  return "<span lang=\"" + Html(language.tag) + "\">" + Html(Utf8(text)) + "</span>";
}

// A picture of the images listing as the dialog index names it: "icon:10005".
std::string PictureKey(const Json& picture) {
  // Ties the images listing to the dialog index. Any kind other than a bitmap or icon group counts
  // as a cursor.
  const std::string kind = picture["kind"].get<std::string>();
  return (kind == "bitmap"       ? "bitmap:"
          : kind == "icon group" ? "icon:"
                                 : "cursor:") +
         std::to_string(picture["id"].get<int>());
}

// "icon:10005" becomes "icon-10005". The rows of the pictures page and the links from the dialogs
// page both use it, so they match.
std::string PictureAnchor(const std::string& picture) {
  std::string anchor = picture;
  std::replace(anchor.begin(), anchor.end(), ':', '-');
  return anchor;
}

std::string Figure(const Shot& s, const DialogNotes* note, const std::set<std::string>& stored,
                   const PageLanguage& language) {
  const std::string id = std::to_string(s.id);
  // The anchor "d" plus identifier is the target of the contents list and of the links on the
  // pictures page.
  std::string html = "<figure id=\"d" + id + "\"><img src=\"" + id + ".png\" alt=\"dialog " + id +
                     "\">\n<figcaption><b>" + id + "</b>" + (note ? " <code>" + Html(note->name) + "</code>" : "") +
                     " “" + ModuleText(language, s.caption) + "” — " + (s.extended ? "DIALOGEX" : "DIALOG") + ", " +
                     std::to_string(s.cx) + " × " + std::to_string(s.cy) + " units, " + std::to_string(s.controls) +
                     " controls";
  if (!s.hidden.empty()) html += "; hidden: " + IdList(s.hidden);
  if (!s.disabled.empty()) html += "; disabled: " + IdList(s.disabled);
  // note is null for a dialog that the index does not list; name and pictures are then left out.
  // Pictures that the index names but the module did not yield are skipped, so no link leads
  // nowhere.
  if (note) {
    std::string shown;
    for (const std::string& p : note->pictures)
      if (stored.count(p))
        shown += (shown.empty() ? "" : ", ") + std::string("<a href=\"images/index.html#") + PictureAnchor(p) + "\">" +
                 Html(p.substr(0, p.find(':'))) + " " + Html(p.substr(p.find(':') + 1)) + "</a>";
    if (!shown.empty()) html += "; shows " + shown;
  }
  return html + " · <a href=\"#contents\">contents</a></figcaption></figure>\n";
}

// The dialogs page: contents by group, then each group's pictures.
std::string DialogsPage(const std::string& moduleName, const PageLanguage& language, const std::vector<Shot>& shots,
                        const std::map<std::uint16_t, DialogNotes>& notes, std::vector<std::string> groups,
                        const std::set<std::string>& stored) {
  const std::string other = "Other dialogs";
  // A dialog without notes falls into the common last group, so each shot belongs to exactly one
  // group.
  auto groupOf = [&](const Shot& s) {
    auto found = notes.find(s.id);
    return found == notes.end() ? other : found->second.group;
  };
  for (const Shot& s : shots)
    if (groupOf(s) == other && std::find(groups.begin(), groups.end(), other) == groups.end()) groups.push_back(other);
  const std::string title = "Dialogs of " + moduleName + " in " + language.name;
  std::string html = PageHead(title) + "<h1>" + Html(title) + "</h1>\n<p>" + std::to_string(shots.size()) +
                     " dialogs as the dialog manager creates them from the module, stored under language " +
                     std::to_string(LANGIDFROMLCID(language.lcid)) +
                     ". Dotted outlines mark empty picture and icon controls, which the host fills at run time; hidden "
                     "controls are not drawn. Date and time pickers show a fixed moment in the " +
                     Html(language.name) +
                     " format. <a href=\"images/index.html\">Bitmaps, icons and cursor</a>.</p>\n"
                     "<nav id=\"contents\"><h2>Contents</h2>\n";
  std::string body;
  // Contents and figures are built side by side in one pass, which keeps their order and anchors
  // the same.
  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::string items, figures;
    for (const Shot& s : shots) {
      if (groupOf(s) != groups[g]) continue;
      auto found = notes.find(s.id);
      const DialogNotes* note = found == notes.end() ? nullptr : &found->second;
      items += "<li><a href=\"#d" + std::to_string(s.id) + "\">" + std::to_string(s.id) + "</a> " +
               (note ? "<code>" + Html(note->name) + "</code> " : "") + "“" + ModuleText(language, s.caption) +
               "”</li>\n";
      figures += Figure(s, note, stored, language);
    }
    // The index may list a group of which this module has no dialog; it gets no heading.
    if (items.empty()) continue;
    // Numbered by place in groups, so skipped groups leave gaps: g1 may be followed by g3. Group
    // names are not used, as they may hold characters unfit for an anchor.
    const std::string anchor = "g" + std::to_string(g + 1);
    html += "<h3><a href=\"#" + anchor + "\">" + Html(groups[g]) + "</a></h3>\n<ol>\n" + items + "</ol>\n";
    body += "<h2 id=\"" + anchor + "\">" + Html(groups[g]) + "</h2>\n<main>\n" + figures + "</main>\n";
  }
  // Body and html stay open, because Gallery still adds the menus that the contents already link
  // to.
  return html + "<h3><a href=\"#menus\">Pop-up menus</a></h3>\n</nav>\n" + body;
}

// The pictures page of the gallery: the images listing with links back to
// the dialogs that show each picture.
std::string ImagesPage(const std::string& moduleName, const PageLanguage& language, const Json& images,
                       const std::map<std::uint16_t, DialogNotes>& notes) {
  std::string html = PageHead("Pictures of " + moduleName + " in " + language.name) +
                     "<p><a href=\"../index.html\">← Dialogs of " + Html(moduleName) +
                     "</a></p>\n<h1>Bitmaps, icons and cursor of " + Html(moduleName) +
                     "</h1>\n<p>Each picture as stored (magenta is the transparent background) and as a dialog shows "
                     "it, enlarged where small, with the dialogs whose templates name it.</p>\n<table>\n"
                     "<colgroup><col style=\"width:8%\"><col style=\"width:8%\"><col style=\"width:7%\">"
                     "<col style=\"width:7%\"><col style=\"width:6%\"><col style=\"width:6%\"><col style=\"width:14%\">"
                     "<col style=\"width:8%\"><col style=\"width:18%\"><col style=\"width:18%\"></colgroup>\n"
                     "<tr><th>kind</th><th>identifier</th><th>language</th><th>size</th><th>depth</th><th>bytes</th>"
                     "<th>shows</th><th>dialogs</th><th>as stored</th><th>on a dialog</th></tr>\n";
  for (const Json& p : images["pictures"]) {
    const std::string kind = p["kind"].get<std::string>();
    const std::string id = std::to_string(p["id"].get<int>());
    const std::string key = PictureKey(p);
    std::string dialogs;
    // The index goes from dialog to pictures; this searches it the other way round. The map is
    // sorted, so dialogs are listed by rising identifier.
    for (const auto& [dialog, note] : notes)
      if (std::find(note.pictures.begin(), note.pictures.end(), key) != note.pictures.end())
        dialogs += (dialogs.empty() ? "" : ", ") + std::string("<a href=\"../index.html#d") + std::to_string(dialog) +
                   "\">" + std::to_string(dialog) + "</a>";
    const int width = p["width"].get<int>();
    // A width of 32 is shown at 96, 100 at 200, and 300 as it is.
    const int zoom = width <= 64 ? 3 : width <= 240 ? 2 : 1;
    auto img = [&](const Json& file) {
      // No file gives an empty cell.
      return file.is_null() ? std::string()
                            : "<img src=\"" + file.get<std::string>() + "\" width=\"" + std::to_string(width * zoom) +
                                  "\" alt=\"" + Html(kind) + " " + id + "\">";
    };
    // An icon or cursor without a separate dialog picture shows its stored one in both columns; a
    // bitmap without one leaves the second column empty.
    const Json& onDialog = p["dialog_file"].is_null() && kind != "bitmap" ? p["file"] : p["dialog_file"];
    html += "<tr id=\"" + PictureAnchor(key) + "\"><td>" + Html(kind) + "</td><td>" + id + "</td><td>" +
            std::to_string(p["language"].get<int>()) + "</td><td>" + std::to_string(width) + " × " +
            std::to_string(p["height"].get<int>()) + "</td><td>" + std::to_string(p["bits"].get<int>()) +
            " bits</td><td>" + std::to_string(p["bytes"].get<long long>()) + "</td><td>" +
            (p["shows"].is_null() ? "" : Html(p["shows"].get<std::string>())) + "</td><td>" + dialogs + "</td><td>" +
            img(p["file"]) + "</td><td>" + img(onDialog) + "</td></tr>\n";
  }
  return html + "</table>\n<p><a href=\"../index.html\">← Dialogs of " + Html(moduleName) +
         "</a></p>\n</body></html>\n";
}

// Everything that can be refused without output is tested first: arguments, index, controls,
// display. After that the first failure ends the run, and files written by then stay in the
// folder.
int Gallery(const CommandContext& context) {
  std::vector<std::wstring> positional;
  std::wstring indexFile;
  bool indexGiven = false;
  std::string error;
  if (!ParseArguments("gallery", context.args, {{L"--index", &indexFile, &indexGiven}}, 1, &positional, &error))
    return BadInput(error);
  if (positional.empty()) return BadInput("gallery needs one folder (see gallery --help)");
  // A copy, as a separator may be added; the JSON answer gives back the folder as it was typed.
  std::wstring folder = positional[0];
  std::string indexText;
  if (indexGiven && !ReadWholeFile(indexFile, &indexText))
    return FailedWith("gallery: cannot read " + Utf8(indexFile), GetLastError());
  std::vector<std::string> groups;
  // Without --index the text is empty, so there are no notes and all dialogs are listed under
  // "Other dialogs".
  const std::map<std::uint16_t, DialogNotes> notes = ParseIndex(indexText, &groups);
  if (!RegisterCommonControls()) return FailedWith("gallery: the common controls cannot be registered", GetLastError());
  if (!DisplayPaints())
    return Failed("gallery: this display paints nothing (Wine's null driver?); tools/gallery runs one that does");
  if (!MakeFolder(folder, &error)) return Failed("gallery: " + error);
  // File names are appended directly below, so the folder must end in a separator.
  if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  HMODULE module = context.module.handle();
  const std::vector<std::uint16_t> ids = IntegerNames(module, RT_DIALOG);
  std::vector<std::wstring> menus = StringNames(module, RT_MENU);
  // Sorted so that the page does not depend on the order in which the resources are found.
  std::sort(menus.begin(), menus.end());
  const PageLanguage language = LanguageOfModule(module, ids);
  const std::string moduleName = ModuleFileName(module);

  std::vector<Shot> shots;
  Json dialogs = Json::array();
  for (std::uint16_t id : ids) {
    Shot shot;
    RgbImage image;
    if (!ShootDialog(module, id, language, &shot, &image, &error)) return Failed("gallery: " + error);
    const std::wstring file = folder + std::to_wstring(id) + L".png";
    if (!WritePng(file, image)) return FailedWith("gallery: cannot write " + Utf8(file), GetLastError());
    // With --json stdout must hold a single JSON document, so the progress lines are left out.
    if (!context.json) std::printf("%u  %-45s %dx%d px\n", id, Utf8(shot.caption).c_str(), image.width, image.height);
    dialogs.push_back({{"id", id},
                       {"caption", Utf8(shot.caption)},
                       {"template", shot.extended ? "DIALOGEX" : "DIALOG"},
                       {"width_units", shot.cx},
                       {"height_units", shot.cy},
                       {"controls", shot.controls},
                       {"hidden", shot.hidden},
                       {"disabled", shot.disabled},
                       {"file", Utf8(file)},
                       {"width_px", image.width},
                       {"height_px", image.height}});
    shots.push_back(shot);
  }

  Json images;
  // The pictures alone: their page here links the dialogs, which the images command's own page cannot.
  if (!WriteImageFiles(module, folder + L"images", &images, &error)) return Failed("gallery: " + error);
  // Needed before the dialogs page, which links only to pictures found in this set.
  std::set<std::string> stored;
  for (const Json& p : images["pictures"]) stored.insert(PictureKey(p));
  std::string html = DialogsPage(moduleName, language, shots, notes, groups, stored);
  html += "<h2 id=\"menus\">Pop-up menus</h2>\n<ul>\n";
  Json menuList = Json::array();
  for (const std::wstring& name : menus) {
    Json menu;
    html += MenuHtml(module, name, language.tag, &menu);
    menuList.push_back(menu);
  }
  // Closes the body and html that PageHead opened in DialogsPage.
  html +=
      "</ul>\n<p><a href=\"images/index.html\">Every bitmap, icon and the cursor</a>, as stored and as a dialog "
      "shows them · <a href=\"#contents\">contents</a></p>\n</body></html>\n";
  const std::wstring imagesIndex = folder + L"images\\index.html";
  // Written after WriteImageFiles, whose listing it shows.
  if (!WriteWholeFile(imagesIndex, ImagesPage(moduleName, language, images, notes)))
    return FailedWith("gallery: cannot write " + Utf8(imagesIndex), GetLastError());
  const std::wstring index = folder + L"index.html";
  // Written last, when the pictures and the page it links to are in place.
  if (!WriteWholeFile(index, html)) return FailedWith("gallery: cannot write " + Utf8(index), GetLastError());
  if (context.json)
    PrintJson({{"folder", Utf8(positional[0])},
               {"index", Utf8(index)},
               {"dialogs", dialogs},
               {"menus", menuList},
               {"images", images}});
  else
    std::printf("%zu dialogs, %zu menus: %s\n", shots.size(), menus.size(), Utf8(index).c_str());
  return kExitOk;
}

// needsModule keeps its default of true, since Gallery works on the module's handle from the
// start.
constexpr HostCommand kGalleryCommand = {
    "gallery",
    "[--index FILE] DIR",
    "every dialog as DIR\\<id>.png, the pictures in DIR\\images, with index pages (needs a display)",
    "  DIR           the folder to write into (a Windows path); its parent must exist\n"
    "  --index FILE  the dialogs' names, groups and pictures, one tab-separated line each\n"
    "                (identifier, IDD_ name, group, pictures), for the table of contents;\n"
    "                tools/gallery makes it from the resource scripts\n"
    "  Needs a display that paints: under Wine's null driver it refuses before writing anything.\n"
    "  tools/gallery [--module DLL] [DIR] runs it on a virtual display.\n",
    "gallery 'Z:\\tmp\\gallery'   (on a display; tools/gallery does this)",
    Gallery};
// Registers a pointer to the constant above, which has static storage and so stays valid for the
// whole run.
DEZARIZ_HOST_COMMAND(kGalleryCommand);

}  // namespace
}  // namespace host
