// gallery DIR: creates every dialog of the module as the host does, saves a
// picture of each as DIR\<id>.png and writes DIR\index.html showing them all
// with their identifiers and captions, and the pop-up menus' items.
//
// Wine's null display driver paints nothing, so this runs on a real display:
// tools/gallery starts one with Xvfb and Wine's X11 driver.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/files.h"
#include "host/html.h"
#include "host/image_gallery.h"
#include "host/json.h"
#include "host/png_writer.h"
#include "host/resource_walk.h"
#include "host/text.h"

namespace host {
namespace {

struct Shot {
  std::uint16_t id = 0;
  std::wstring caption;
  bool extended = false;
  int cx = 0, cy = 0;  // dialog units, from the template
  int controls = 0;
  std::vector<int> hidden;
  std::vector<int> disabled;
  bool blank = false;
};

INT_PTR CALLBACK GalleryDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

bool RegisterCommonControls() {
  // The host registers these before it creates a dialog that holds one.
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  if (comctl == nullptr) return false;
  using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  auto init = reinterpret_cast<InitFunction>(reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")));
  const INITCOMMONCONTROLSEX classes{sizeof classes,
                                     ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES | ICC_DATE_CLASSES};
  return init != nullptr && init(&classes);
}

// Template kind and size, read from the first bytes of the template.
void ReadTemplateHeader(HMODULE module, std::uint16_t id, Shot* shot) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
  const auto* bytes = found ? static_cast<const BYTE*>(LockResource(LoadResource(module, found))) : nullptr;
  if (bytes == nullptr || SizeofResource(module, found) < 26) return;
  auto word = [&](int at) { return static_cast<int>(static_cast<short>(bytes[at] | bytes[at + 1] << 8)); };
  shot->extended = word(0) == 1 && (bytes[2] | bytes[3] << 8) == 0xFFFF;
  const int sizeAt = shot->extended ? 22 : 14;  // after x and y
  shot->cx = word(sizeAt);
  shot->cy = word(sizeAt + 2);
}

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
  if (_wcsicmp(cls, L"Static") != 0) return false;
  const LONG type = GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK;
  if (type == SS_BITMAP) return SendMessageW(child, STM_GETIMAGE, IMAGE_BITMAP, 0) == 0;
  if (type == SS_ICON) return SendMessageW(child, STM_GETICON, 0, 0) == 0;
  return false;
}

// Captures the window from the screen; empty picture places get a dotted
// outline so that the layout shows where the host puts its images.
bool Capture(HWND dialog, RgbImage* image, bool* blank) {
  RECT window;
  GetWindowRect(dialog, &window);
  const int w = window.right - window.left, h = window.bottom - window.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = bitmap != nullptr;
  if (ok) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, w, h, screen, window.left, window.top, SRCCOPY) != FALSE;
    GdiFlush();

    // A display that painted nothing leaves the client area one colour.
    RECT client;
    GetClientRect(dialog, &client);
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    const auto* px = static_cast<const std::uint32_t*>(bits);
    std::set<std::uint32_t> colours;
    for (int y = origin.y - window.top; y < origin.y - window.top + client.bottom && y < h; ++y)
      for (int x = origin.x - window.left; x < origin.x - window.left + client.right && x < w; ++x)
        if (colours.size() < 4) colours.insert(px[y * w + x] & 0xFFFFFF);
    *blank = colours.size() < 3;

    HPEN pen = CreatePen(PS_DOT, 1, RGB(128, 128, 128));
    HGDIOBJ oldPen = SelectObject(memory, pen);
    HGDIOBJ oldBrush = SelectObject(memory, GetStockObject(NULL_BRUSH));
    SetBkMode(memory, TRANSPARENT);
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
      if (!IsWindowVisible(c) || !IsEmptyPicture(c)) continue;
      RECT r;
      GetWindowRect(c, &r);
      Rectangle(memory, r.left - window.left, r.top - window.top, r.right - window.left, r.bottom - window.top);
    }
    SelectObject(memory, oldBrush);
    SelectObject(memory, oldPen);
    DeleteObject(pen);
    GdiFlush();

    image->width = w;
    image->height = h;
    image->pixels.resize(static_cast<std::size_t>(w) * h * 3);
    for (int i = 0; i < w * h; ++i) {
      const std::uint32_t p = px[i];
      image->pixels[i * 3 + 0] = static_cast<std::uint8_t>(p >> 16);
      image->pixels[i * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
      image->pixels[i * 3 + 2] = static_cast<std::uint8_t>(p);
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

std::string IdList(const std::vector<int>& ids) {
  std::string out;
  for (int id : ids) out += (out.empty() ? "" : ", ") + std::to_string(id);
  return out;
}

// A pop-up menu's items, for the page and as data.
std::string MenuHtml(HMODULE module, const std::wstring& name, Json* data) {
  std::string out = "<li><b>" + Html(Utf8(name)) + "</b>: ";
  *data = {{"name", Utf8(name)}, {"items", Json::array()}};
  HMENU menu = LoadMenuW(module, name.c_str());
  HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
  if (popup == nullptr) return out + "cannot be loaded</li>\n";
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(popup, i, text, 128, MF_BYPOSITION);
    const UINT id = GetMenuItemID(popup, i);
    out += i ? " · " : "";
    out += text[0] ? "“" + Html(Utf8(text)) + "” (" + std::to_string(id) + ")" : std::string("separator");
    (*data)["items"].push_back({{"text", TextOrNull(Utf8(text))}, {"id", text[0] ? Json(id) : Json(nullptr)}});
  }
  DestroyMenu(menu);
  return out + "</li>\n";
}

// Wine's null display driver accepts every drawing call and keeps nothing:
// a window painted in a known colour and read back from the screen shows
// whether this display paints.
bool DisplayPaints() {
  constexpr COLORREF kProbe = RGB(0x12, 0x9A, 0x56);
  HBRUSH brush = CreateSolidBrush(kProbe);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = brush;
  wc.lpszClassName = L"DezarizDisplayProbe";
  RegisterClassW(&wc);
  HWND probe = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 32, 32, nullptr,
                               nullptr, wc.hInstance, nullptr);
  bool paints = false;
  if (probe != nullptr) {
    UpdateWindow(probe);
    PumpMessages();
    HDC screen = GetDC(nullptr);
    paints = GetPixel(screen, 16, 16) == kProbe;
    ReleaseDC(nullptr, screen);
    DestroyWindow(probe);
  }
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
  DeleteObject(brush);
  return paints;
}

// Makes what the gallery shows independent of the day and of the machine:
// the time picker shows a fixed time, in the Italian locale's format.
void FixVaryingControls(HWND dialog) {
  const LCID italian = MAKELCID(MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN), SORT_DEFAULT);
  wchar_t format[80] = {};
  if (GetLocaleInfoW(italian, LOCALE_STIMEFORMAT, format, 80) == 0) std::wcscpy(format, L"HH:mm:ss");
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[64] = {};
    GetClassNameW(c, cls, 64);
    if (_wcsicmp(cls, DATETIMEPICK_CLASSW) != 0) continue;
    SYSTEMTIME fixed{};
    fixed.wYear = 2026, fixed.wMonth = 1, fixed.wDay = 15, fixed.wHour = 9, fixed.wMinute = 30;
    SendMessageW(c, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&fixed));
    SendMessageW(c, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(format));
  }
}

int Gallery(const CommandContext& context) {
  std::vector<std::wstring> positional;
  std::string error;
  if (!ParseArguments("gallery", context.args, {}, 1, &positional, &error)) return BadInput(error);
  if (positional.empty()) return BadInput("gallery needs one folder (see gallery --help)");
  std::wstring folder = positional[0];
  if (!RegisterCommonControls()) return FailedWith("gallery: the common controls cannot be registered", GetLastError());
  if (!DisplayPaints())
    return Failed("gallery: this display paints nothing (Wine's null driver?); tools/gallery runs one that does");
  if (!MakeFolder(folder, &error)) return Failed("gallery: " + error);
  if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  HMODULE module = context.module.handle();
  const std::vector<std::uint16_t> ids = IntegerNames(module, RT_DIALOG);
  std::vector<std::wstring> menus = StringNames(module, RT_MENU);
  std::sort(menus.begin(), menus.end());

  std::vector<Shot> shots;
  Json dialogs = Json::array();
  for (std::uint16_t id : ids) {
    Shot shot;
    shot.id = id;
    ReadTemplateHeader(module, id, &shot);
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(id), nullptr, GalleryDialog, 0);
    if (dialog == nullptr)
      return FailedWith("gallery: dialog " + std::to_string(id) + " cannot be created", GetLastError());
    wchar_t caption[256] = {};
    GetWindowTextW(dialog, caption, 256);
    shot.caption = caption;
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
      ++shot.controls;
      if (!(GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE)) shot.hidden.push_back(GetDlgCtrlID(c));
      if (!IsWindowEnabled(c)) shot.disabled.push_back(GetDlgCtrlID(c));
    }
    FixVaryingControls(dialog);
    SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(dialog);
    PumpMessages();
    // Without a window manager activation is not reliable; draw the caption
    // as active, as a dialog that was just opened would be.
    SendMessageW(dialog, WM_NCACTIVATE, TRUE, 0);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages();

    RgbImage image;
    const std::wstring file = folder + std::to_wstring(id) + L".png";
    const bool captured = Capture(dialog, &image, &shot.blank);
    DestroyWindow(dialog);
    if (!captured) return Failed("gallery: dialog " + std::to_string(id) + " cannot be read back from the display");
    if (shot.blank) return Failed("gallery: dialog " + std::to_string(id) + " came out blank: nothing was painted");
    if (!WritePng(file, image)) return FailedWith("gallery: cannot write " + Utf8(file), GetLastError());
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

  std::string html =
      "<!DOCTYPE html>\n<html lang=\"it\"><head><meta charset=\"utf-8\"><title>dezariz.dll dialogs</title>\n"
      "<style>body{font-family:sans-serif;margin:2em;background:#e8e8e8}"
      "main{display:flex;flex-wrap:wrap;gap:2em}figure{margin:0;background:#fff;padding:1em;"
      "box-shadow:0 1px 3px #999}figcaption{max-width:600px;margin-top:.5em;font-size:90%}"
      "</style></head><body>\n<h1>Dialogs of dezariz.dll</h1>\n<p>" +
      std::to_string(shots.size()) +
      " dialogs as the dialog manager creates them from the module. Dotted outlines mark empty picture and "
      "icon controls, which the host fills at run time; hidden controls are not drawn. The time picker shows "
      "a fixed time in the Italian format.</p>\n<main>\n";
  for (const Shot& s : shots) {
    html += "<figure id=\"d" + std::to_string(s.id) + "\"><img src=\"" + std::to_string(s.id) + ".png\" alt=\"dialog " +
            std::to_string(s.id) + "\">\n<figcaption><b>" + std::to_string(s.id) + "</b> “" + Html(Utf8(s.caption)) +
            "” — " + (s.extended ? "DIALOGEX" : "DIALOG") + ", " + std::to_string(s.cx) + " × " + std::to_string(s.cy) +
            " units, " + std::to_string(s.controls) + " controls";
    if (!s.hidden.empty()) html += "; hidden: " + IdList(s.hidden);
    if (!s.disabled.empty()) html += "; disabled: " + IdList(s.disabled);
    html += "</figcaption></figure>\n";
  }
  html += "</main>\n<h2>Pop-up menus</h2>\n<ul>\n";
  Json menuList = Json::array();
  for (const std::wstring& name : menus) {
    Json menu;
    html += MenuHtml(module, name, &menu);
    menuList.push_back(menu);
  }
  html +=
      "</ul>\n<h2>Bitmaps, icons and cursor</h2>\n<p><a href=\"images/index.html\">Every bitmap, icon and "
      "the cursor</a>, as stored and as a dialog shows them.</p>\n</body></html>\n";
  Json images;
  if (!WriteImageGallery(module, folder + L"images", &images, &error)) return Failed("gallery: " + error);
  const std::wstring index = folder + L"index.html";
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

constexpr HostCommand kGalleryCommand = {
    "gallery",
    "DIR",
    "every dialog as DIR\\<id>.png, the pictures in DIR\\images, with index pages (needs a display)",
    "  DIR  the folder to write into (a Windows path); its parent must exist\n"
    "  Needs a display that paints: under Wine's null driver it refuses before writing anything.\n"
    "  tools/gallery [DIR] runs it on a virtual display.\n",
    "gallery 'Z:\\tmp\\gallery'   (on a display; tools/gallery does this)",
    Gallery};
DEZARIZ_HOST_COMMAND(kGalleryCommand);

}  // namespace
}  // namespace host
