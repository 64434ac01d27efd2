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
#include "host/image_gallery.h"
#include "host/png_writer.h"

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

BOOL CALLBACK CollectId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  if (IS_INTRESOURCE(name))
    reinterpret_cast<std::vector<std::uint16_t>*>(param)->push_back(
        static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(name)));
  return TRUE;
}

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  if (!IS_INTRESOURCE(name)) reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(name);
  return TRUE;
}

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

std::string Html(const std::wstring& text) {
  std::string out;
  for (char c : Narrow(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string IdList(const std::vector<int>& ids) {
  std::string out;
  for (int id : ids) out += (out.empty() ? "" : ", ") + std::to_string(id);
  return out;
}

std::string MenuHtml(HMODULE module, const std::wstring& name) {
  std::string out = "<li><b>" + Html(name) + "</b>: ";
  HMENU menu = LoadMenuW(module, name.c_str());
  HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
  if (popup == nullptr) return out + "cannot be loaded</li>\n";
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(popup, i, text, 128, MF_BYPOSITION);
    const UINT id = GetMenuItemID(popup, i);
    out += i ? " · " : "";
    out += text[0] ? "“" + Html(text) + "” (" + std::to_string(id) + ")" : std::string("separator");
  }
  DestroyMenu(menu);
  return out + "</li>\n";
}

bool WriteText(const std::wstring& path, const std::string& text) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

int Gallery(const CommandContext& context) {
  if (context.args.size() != 1) return UsageError("gallery needs one folder (see --help)");
  std::wstring folder = context.args[0];
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  CreateDirectoryW(folder.c_str(), nullptr);
  if (!RegisterCommonControls()) {
    std::fprintf(stderr, "dezariz-host: the common controls cannot be registered\n");
    return 1;
  }
  HMODULE module = context.module.handle();
  std::vector<std::uint16_t> ids;
  EnumResourceNamesW(module, RT_DIALOG, CollectId, reinterpret_cast<LONG_PTR>(&ids));
  std::sort(ids.begin(), ids.end());
  std::vector<std::wstring> menus;
  EnumResourceNamesW(module, RT_MENU, CollectName, reinterpret_cast<LONG_PTR>(&menus));
  std::sort(menus.begin(), menus.end());

  std::vector<Shot> shots;
  int failures = 0;
  for (std::uint16_t id : ids) {
    Shot shot;
    shot.id = id;
    ReadTemplateHeader(module, id, &shot);
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(id), nullptr, GalleryDialog, 0);
    if (dialog == nullptr) {
      std::fprintf(stderr, "dezariz-host: dialog %u cannot be created (error %lu)\n", id, GetLastError());
      ++failures;
      continue;
    }
    wchar_t caption[256] = {};
    GetWindowTextW(dialog, caption, 256);
    shot.caption = caption;
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
      ++shot.controls;
      if (!(GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE)) shot.hidden.push_back(GetDlgCtrlID(c));
      if (!IsWindowEnabled(c)) shot.disabled.push_back(GetDlgCtrlID(c));
    }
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
    if (!Capture(dialog, &image, &shot.blank)) {
      std::fprintf(stderr,
                   "dezariz-host: dialog %u cannot be read back from the display (a display driver that paints "
                   "nothing? tools/gallery runs one that does)\n",
                   id);
      ++failures;
    } else if (!WritePng(file, image)) {
      std::fprintf(stderr, "dezariz-host: dialog %u cannot be saved as %s\n", id, Narrow(file).c_str());
      ++failures;
    } else {
      std::printf("%u  %-45s %dx%d px%s\n", id, Narrow(shot.caption).c_str(), image.width, image.height,
                  shot.blank ? "  (blank: nothing was painted)" : "");
      if (shot.blank) ++failures;
    }
    DestroyWindow(dialog);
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
      "icon controls, which the host fills at run time; hidden controls are not drawn.</p>\n<main>\n";
  for (const Shot& s : shots) {
    html += "<figure id=\"d" + std::to_string(s.id) + "\"><img src=\"" + std::to_string(s.id) + ".png\" alt=\"dialog " +
            std::to_string(s.id) + "\">\n<figcaption><b>" + std::to_string(s.id) + "</b> “" + Html(s.caption) +
            "” — " + (s.extended ? "DIALOGEX" : "DIALOG") + ", " + std::to_string(s.cx) + " × " +
            std::to_string(s.cy) + " units, " + std::to_string(s.controls) + " controls";
    if (!s.hidden.empty()) html += "; hidden: " + IdList(s.hidden);
    if (!s.disabled.empty()) html += "; disabled: " + IdList(s.disabled);
    html += "</figcaption></figure>\n";
  }
  html += "</main>\n<h2>Pop-up menus</h2>\n<ul>\n";
  for (const std::wstring& name : menus) html += MenuHtml(module, name);
  html += "</ul>\n<h2>Bitmaps, icons and cursor</h2>\n<p><a href=\"images/index.html\">Every bitmap, icon and "
          "the cursor</a>, as stored and as a dialog shows them.</p>\n</body></html>\n";
  if (WriteImageGallery(module, folder + L"images") != 0) ++failures;
  if (!WriteText(folder + L"index.html", html)) {
    std::fprintf(stderr, "dezariz-host: %sindex.html cannot be written\n", Narrow(folder).c_str());
    return 1;
  }
  std::printf("%zu dialogs, %zu menus: %sindex.html\n", shots.size(), menus.size(), Narrow(folder).c_str());
  return failures == 0 ? 0 : 1;
}

constexpr HostCommand kGalleryCommand = {
    "gallery", "DIR", "every dialog as DIR\\<id>.png, the pictures in DIR\\images, with index pages (needs a display)", Gallery};
DEZARIZ_HOST_COMMAND(kGalleryCommand);

}  // namespace
}  // namespace host
