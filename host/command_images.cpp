// images DIR: loads every bitmap, icon and the cursor from the module the way
// the host does and writes them as PNG files with an index.html to look at.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/files.h"
#include "host/html.h"
#include "host/image_gallery.h"
#include "host/png_writer.h"
#include "host/resource_walk.h"
#include "host/text.h"

namespace host {
namespace {

// What each family of pictures shows, for the page.
struct Caption {
  std::uint16_t first, last;
  const char* text;
};

constexpr Caption kCaptions[] = {
    {10950, 10950, "folder (saved settings)"},
    {11000, 11000, "brand mark"},
    {11002, 11002, "printer without the tray module"},
    {11003, 11003, "printer with one tray module"},
    {11223, 11223, "two sheets of different sizes"},
    {11400, 11401, "layout: one page per sheet"},
    {11402, 11421, "layout: pages per sheet (odd: with borders)"},
    {11422, 11457, "layout: booklet"},
    {12000, 12000, "brand mark (same as 11000)"},
    {12002, 12002, "product picture"},
    {12100, 12105, "one- and two-sided printing"},
    {12106, 12106, "unfolded page"},
    {12107, 12115, "fold style"},
    {12116, 12116, "unpunched page"},
    {12117, 12143, "hole punch"},
    {12144, 12144, "unpunched page"},
    {12145, 12150, "staple position"},
    {12151, 12151, "booklet with saddle staples"},
    {12152, 12163, "staple position"},
    {12164, 12165, "output colour"},
    {12166, 12170, "job type"},
    {12171, 12172, "paper feed orientation"},
    {12173, 12173, "information mark"},
    {12174, 12177, "staple position"},
    {12178, 12178, "job type: save to mailbox"},
    {12218, 12221, "print mode"},
    {12222, 12222, "brightness scale"},
    {12313, 12314, "RGB and CMYK colour handling"},
    {12319, 12319, "black overprint"},
};

const char* CaptionOf(std::uint16_t id) {
  for (const Caption& c : kCaptions)
    if (id >= c.first && id <= c.last) return c.text;
  return "";
}

// Reads a device-independent section back as top-down RGB.
// A top-down 32-bit layout, as both reading back and drawing use it.
BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

bool ReadSection(HBITMAP section, int width, int height, RgbImage* image) {
  BITMAPINFO info = TopDown32(width, height);
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
  HDC dc = CreateCompatibleDC(nullptr);
  const int rows = GetDIBits(dc, section, 0, height, bgra.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (rows != height) return false;
  image->width = width;
  image->height = height;
  image->pixels.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    image->pixels[3 * i] = bgra[4 * i + 2];
    image->pixels[3 * i + 1] = bgra[4 * i + 1];
    image->pixels[3 * i + 2] = bgra[4 * i];
  }
  return true;
}

// The dialog face colour, which the host shows where pictures are magenta.
void Face(std::uint8_t rgb[3]) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  rgb[0] = GetRValue(face), rgb[1] = GetGValue(face), rgb[2] = GetBValue(face);
}

bool ReplaceMagenta(RgbImage* image) {
  std::uint8_t face[3];
  Face(face);
  bool any = false;
  for (std::size_t i = 0; i + 2 < image->pixels.size(); i += 3) {
    std::uint8_t* p = &image->pixels[i];
    if (p[0] == 255 && p[1] == 0 && p[2] == 255) std::memcpy(p, face, 3), any = true;
  }
  return any;
}

// Draws an icon or cursor on the dialog face colour.
bool DrawOnFace(HICON icon, int width, int height, RgbImage* image) {
  const BITMAPINFO info = TopDown32(width, height);
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr) {
    DeleteDC(dc);
    return false;
  }
  HGDIOBJ old = SelectObject(dc, section);
  std::uint8_t face[3];
  Face(face);
  HBRUSH brush = CreateSolidBrush(RGB(face[0], face[1], face[2]));
  RECT all{0, 0, width, height};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  const bool drawn = DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL) != FALSE;
  SelectObject(dc, old);
  DeleteDC(dc);
  const bool read = drawn && ReadSection(section, width, height, image);
  DeleteObject(section);
  return read;
}

std::string LanguageName(WORD language) {
  switch (language) {
    case MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN):
      return "1040 (Italian)";
    case MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US):
      return "1033 (English, US)";
    default:
      return std::to_string(language);
  }
}

struct Row {
  std::string kind, id, language, size, depth, bytes, note, file, dialogFile;
  int width = 0;
  Json data;  // the same as JSON, for --json
};

}  // namespace

bool LoadBitmapImage(HMODULE module, std::uint16_t id, RgbImage* image) {
  const StoredResource stored = FindStored(module, RT_BITMAP, id, LanguageOf(module, RT_BITMAP, id));
  BITMAPINFOHEADER header{};
  if (stored.size < sizeof header) return false;
  std::memcpy(&header, stored.data, sizeof header);
  HBITMAP bitmap =
      static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  const bool read = bitmap != nullptr && ReadSection(bitmap, header.biWidth, std::abs(header.biHeight), image);
  if (bitmap != nullptr) DeleteObject(bitmap);
  return read;
}

bool MakeFolder(const std::wstring& folder, std::string* error) {
  if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
  *error = "cannot create folder " + Utf8(folder) + ": " + WindowsError(GetLastError());
  return false;
}

bool WriteImageGallery(HMODULE module, const std::wstring& folder, Json* listing, std::string* error) {
  const std::wstring dir = folder + L"\\";
  if (!MakeFolder(folder, error)) return false;
  std::vector<Row> rows;
  // The first failure ends the run: one line says what and why.
  const auto fail = [&](const std::string& what) {
    *error = what;
    return false;
  };
  const auto save = [&](const std::string& file, const RgbImage& image) {
    const std::wstring path = dir + std::wstring(file.begin(), file.end());
    if (WritePng(path, image)) return true;
    *error = "cannot write " + Utf8(path) + ": " + WindowsError(GetLastError());
    return false;
  };

  for (std::uint16_t id : IntegerNames(module, RT_BITMAP)) {
    const std::string name = std::to_string(id);
    const WORD language = LanguageOf(module, RT_BITMAP, id);
    const StoredResource stored = FindStored(module, RT_BITMAP, id, language);
    BITMAPINFOHEADER header{};
    if (stored.size >= sizeof header) std::memcpy(&header, stored.data, sizeof header);
    RgbImage image;
    if (!LoadBitmapImage(module, id, &image))
      return fail("cannot load bitmap " + name + ": " + WindowsError(GetLastError()));
    Row row{"bitmap",
            name,
            LanguageName(language),
            std::to_string(header.biWidth) + " x " + std::to_string(std::abs(header.biHeight)),
            std::to_string(header.biBitCount) + " bits",
            std::to_string(stored.size),
            CaptionOf(id),
            "bitmap_" + name + ".png",
            "",
            header.biWidth,
            {}};
    if (!save(row.file, image)) return false;
    if (ReplaceMagenta(&image)) {
      row.dialogFile = "bitmap_" + name + "_dialog.png";
      if (!save(row.dialogFile, image)) return false;
    }
    row.data = {{"kind", "bitmap"},
                {"id", id},
                {"language", language},
                {"width", header.biWidth},
                {"height", std::abs(header.biHeight)},
                {"bits", header.biBitCount},
                {"bytes", stored.size},
                {"shows", TextOrNull(row.note)},
                {"file", row.file},
                {"dialog_file", row.dialogFile.empty() ? Json(nullptr) : Json(row.dialogFile)}};
    rows.push_back(row);
  }

  struct Kind {
    const char* name;
    LPCWSTR groupType;
    LPCWSTR imageType;
    UINT loadAs;
    bool cursor;
  };
  for (const Kind& kind : {Kind{"icon", RT_GROUP_ICON, RT_ICON, IMAGE_ICON, false},
                           Kind{"cursor", RT_GROUP_CURSOR, RT_CURSOR, IMAGE_CURSOR, true}}) {
    for (std::uint16_t group : IntegerNames(module, kind.groupType)) {
      const std::string name = std::to_string(group);
      const WORD language = LanguageOf(module, kind.groupType, group);
      const StoredResource directory = FindStored(module, kind.groupType, group, language);
      if (directory.size < 20) return fail(std::string(kind.name) + " group " + name + " is too short");
      // One entry: the image's size, depth, byte count and identifier.
      const std::uint8_t* e = directory.data + 6;
      const int width = kind.cursor ? e[0] | e[1] << 8 : e[0];
      const int height = kind.cursor ? (e[2] | e[3] << 8) / 2 : e[1];
      const int bits = e[6] | e[7] << 8;
      const DWORD bytes = e[8] | e[9] << 8 | e[10] << 16 | static_cast<DWORD>(e[11]) << 24;
      const int member = e[12] | e[13] << 8;
      HANDLE loaded = LoadImageW(module, MAKEINTRESOURCEW(group), kind.loadAs, width, height, 0);
      RgbImage image;
      if (loaded == nullptr || !DrawOnFace(static_cast<HICON>(loaded), width, height, &image))
        return fail(std::string("cannot load ") + kind.name + " " + name + ": " + WindowsError(GetLastError()));
      std::string note = std::string(kind.name) + " " + std::to_string(member) + " of group " + name;
      if (kind.cursor) {
        ICONINFO info{};
        if (GetIconInfo(static_cast<HICON>(loaded), &info)) {
          note += ", hot spot (" + std::to_string(info.xHotspot) + ", " + std::to_string(info.yHotspot) + ")";
          DeleteObject(info.hbmColor);
          DeleteObject(info.hbmMask);
        }
        DestroyCursor(static_cast<HCURSOR>(loaded));
      } else {
        DestroyIcon(static_cast<HICON>(loaded));
      }
      Row row{std::string(kind.name) + " group",
              name,
              LanguageName(language),
              std::to_string(width) + " x " + std::to_string(height),
              std::to_string(bits) + " bits",
              std::to_string(bytes),
              note,
              std::string(kind.name) + "_" + name + ".png",
              "",
              width,
              {}};
      if (!save(row.file, image)) return false;
      row.data = {{"kind", row.kind}, {"id", group},           {"language", language}, {"width", width},
                  {"height", height}, {"bits", bits},          {"bytes", bytes},       {"shows", note},
                  {"file", row.file}, {"dialog_file", nullptr}};
      rows.push_back(row);
    }
  }

  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>dezariz.dll pictures</title>\n"
      "<style>body{font-family:sans-serif;background:#f4f4f4}table{border-collapse:collapse}"
      "td,th{border:1px solid #bbb;padding:4px 8px;text-align:left;vertical-align:middle}"
      "img{image-rendering:pixelated;image-rendering:crisp-edges}</style></head><body>\n"
      "<h1>Bitmaps, icons and cursor of dezariz.dll</h1>\n"
      "<p>Each picture as stored (magenta is the transparent background) and as a dialog shows it, "
      "enlarged where small.</p>\n<table>\n<tr><th>kind</th><th>identifier</th><th>language</th><th>size</th>"
      "<th>depth</th><th>bytes</th><th>shows</th><th>as stored</th><th>on a dialog</th></tr>\n";
  Json pictures = Json::array();
  for (const Row& r : rows) {
    const int zoom = r.width <= 64 ? 3 : r.width <= 240 ? 2 : 1;
    auto img = [&](const std::string& file) {
      return file.empty() ? std::string()
                          : "<img src=\"" + file + "\" width=\"" + std::to_string(r.width * zoom) + "\">";
    };
    html += "<tr><td>" + r.kind + "</td><td>" + r.id + "</td><td>" + r.language + "</td><td>" + r.size + "</td><td>" +
            r.depth + "</td><td>" + r.bytes + "</td><td>" + Html(r.note) + "</td><td>" + img(r.file) + "</td><td>" +
            img(r.dialogFile.empty() && r.kind != "bitmap" ? r.file : r.dialogFile) + "</td></tr>\n";
    pictures.push_back(r.data);
  }
  html += "</table>\n</body></html>\n";
  if (!WriteWholeFile(dir + L"index.html", html))
    return fail("cannot write " + Utf8(dir + L"index.html") + ": " + WindowsError(GetLastError()));
  if (listing != nullptr)
    *listing = {
        {"folder", Utf8(folder)}, {"index", Utf8(dir + L"index.html")}, {"count", rows.size()}, {"pictures", pictures}};
  return true;
}

namespace {

int Images(const CommandContext& context) {
  std::vector<std::wstring> folder;
  std::string error;
  if (!ParseArguments("images", context.args, {}, 1, &folder, &error)) return BadInput(error);
  if (folder.empty()) return BadInput("images needs one argument: the folder to write into");
  Json listing;
  if (!WriteImageGallery(context.module.handle(), folder[0], &listing, &error)) return Failed("images: " + error);
  if (context.json)
    PrintJson(listing);
  else
    std::printf("%zu pictures written to %s (index.html)\n", listing["count"].get<std::size_t>(),
                Utf8(folder[0]).c_str());
  return kExitOk;
}

constexpr HostCommand kImagesCommand = {
    "images",
    "DIR",
    "every bitmap, icon and the cursor as PNG files with an index.html in DIR",
    "  DIR  the folder to write into (a Windows path, such as Z:\\tmp\\pictures); its parent must exist\n",
    "images 'Z:\\tmp\\pictures'",
    Images};
DEZARIZ_HOST_COMMAND(kImagesCommand);

}  // namespace
}  // namespace host
