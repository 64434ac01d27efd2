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
#include "host/gdi.h"
#include "host/html.h"
#include "host/image_gallery.h"
#include "host/png_writer.h"
#include "host/resource_walk.h"
#include "host/text.h"
#include "resources/image_ids.h"

namespace host {
namespace {

// What each family of pictures shows, for the page.
struct Caption {
  // Both ends belong to the range, so an entry for a single picture gives the same identifier
  // twice.
  std::uint16_t first, last;
  const char* text;
};

// CaptionOf takes the first range that holds an identifier, so order would decide if two ranges
// overlapped. The staple run is cut into three, ending at IDB_STAPLE_BOOKLET - 1 and resuming at +
// 1, to give the booklet its own caption.
constexpr Caption kCaptions[] = {
    {IDB_SAVED_SETTINGS_FOLDER, IDB_SAVED_SETTINGS_FOLDER, "folder (saved settings)"},
    {IDB_BRAND_MARK, IDB_BRAND_MARK, "brand mark"},
    {IDB_PRINTER, IDB_PRINTER, "printer without the tray module"},
    {IDB_PRINTER_TRAY_MODULE, IDB_PRINTER_TRAY_MODULE, "printer with one tray module"},
    {IDB_MIXED_SIZES, IDB_MIXED_SIZES, "two sheets of different sizes"},
    {IDB_LAYOUT_FIRST, IDB_LAYOUT_FIRST + 1, "layout: one page per sheet"},
    {IDB_LAYOUT_FIRST + 2, IDB_LAYOUT_BOOKLET_FIRST - 1, "layout: pages per sheet (odd: with borders)"},
    {IDB_LAYOUT_BOOKLET_FIRST, IDB_LAYOUT_LAST, "layout: booklet"},
    {IDB_BRAND_MARK_AGAIN, IDB_BRAND_MARK_AGAIN, "brand mark (same as 11000)"},
    {IDB_PRODUCT, IDB_PRODUCT, "product picture"},
    {IDB_DUPLEX_FIRST, IDB_DUPLEX_LAST, "one- and two-sided printing"},
    {IDB_FOLD_NONE, IDB_FOLD_NONE, "unfolded page"},
    {IDB_FOLD_FIRST, IDB_FOLD_LAST, "fold style"},
    {IDB_PUNCH_NONE, IDB_PUNCH_NONE, "unpunched page"},
    {IDB_PUNCH_FIRST, IDB_PUNCH_LAST, "hole punch"},
    {IDB_PUNCH_NONE_AGAIN, IDB_PUNCH_NONE_AGAIN, "unpunched page"},
    {IDB_STAPLE_FIRST, IDB_STAPLE_BOOKLET - 1, "staple position"},
    {IDB_STAPLE_BOOKLET, IDB_STAPLE_BOOKLET, "booklet with saddle staples"},
    {IDB_STAPLE_BOOKLET + 1, IDB_STAPLE_LAST, "staple position"},
    {IDB_COLOUR_OUTPUT, IDB_MONO_OUTPUT, "output colour"},
    {IDB_JOB_NORMAL, IDB_JOB_FAX, "job type"},
    {IDB_FEED_SHORT_EDGE, IDB_FEED_LONG_EDGE, "paper feed orientation"},
    {IDB_INFORMATION, IDB_INFORMATION, "information mark"},
    {IDB_STAPLE_MORE_FIRST, IDB_STAPLE_MORE_LAST, "staple position"},
    {IDB_JOB_MAILBOX, IDB_JOB_MAILBOX, "job type: save to mailbox"},
    {IDB_PRINT_MODE_FIRST, IDB_PRINT_MODE_LAST, "print mode"},
    {IDB_BRIGHTNESS_SCALE, IDB_BRIGHTNESS_SCALE, "brightness scale"},
    {IDB_RGB_HANDLING, IDB_CMYK_HANDLING, "RGB and CMYK colour handling"},
    {IDB_BLACK_OVERPRINT, IDB_BLACK_OVERPRINT, "black overprint"},
};

// Scans the ranges in order. An identifier outside them gets an empty string rather than null, so
// AddBitmaps can put the result straight into a std::string; the JSON data then passes it through
// TextOrNull.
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
  // A negative height is how GDI marks rows stored from the top down. With a positive one the
  // pictures would come out upside down, since the loop in ReadSection copies rows in the order it
  // gets them.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Lets GDI convert whatever depth the bitmap has to 32 bits, then repacks that as three bytes a
// pixel. The bitmap must not be selected into a device context during the call. The image is left
// untouched on failure.
bool ReadSection(HBITMAP section, int width, int height, RgbImage* image) {
  BITMAPINFO info = TopDown32(width, height);
  // Four bytes a pixel keep each row a multiple of four bytes, so GDI adds no row padding and the
  // buffer is exactly width * height * 4. A 3 x 2 picture takes 24 bytes.
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
  const DcOwner dc(CreateCompatibleDC(nullptr));
  // GetDIBits returns the number of rows it copied, so a partial copy counts as failure too.
  if (GetDIBits(dc.get(), section, 0, height, bgra.data(), &info, DIB_RGB_COLORS) != height) return false;
  image->width = width;
  image->height = height;
  image->pixels.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    // GDI stores blue, green, red and a spare byte, while RgbImage wants red first. Pixel 1 thus
    // takes its red from byte 6 and puts it in byte 3; the fourth byte is dropped.
    image->pixels[3 * i] = bgra[4 * i + 2];
    image->pixels[3 * i + 1] = bgra[4 * i + 1];
    image->pixels[3 * i + 2] = bgra[4 * i];
  }
  return true;
}

// The dialog face colour, which the host shows where pictures are magenta.
void Face(std::uint8_t rgb[3]) {
  // This is a system setting, so the dialog versions of the pictures can differ from one machine
  // or theme to another.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  rgb[0] = GetRValue(face), rgb[1] = GetGValue(face), rgb[2] = GetBValue(face);
}

// Changes the picture in place and tells whether it held any magenta. AddBitmaps uses the answer
// to decide if a second file is worth writing.
bool ReplaceMagenta(RgbImage* image) {
  std::uint8_t face[3];
  Face(face);
  bool any = false;
  for (std::size_t i = 0; i + 2 < image->pixels.size(); i += 3) {
    std::uint8_t* p = &image->pixels[i];
    // Only exact magenta counts: 255, 0, 255 is replaced, but 254, 0, 255 stays as it is.
    if (p[0] == 255 && p[1] == 0 && p[2] == 255) std::memcpy(p, face, 3), any = true;
  }
  return any;
}

// Draws an icon or cursor on the dialog face colour.
bool DrawOnFace(HICON icon, int width, int height, RgbImage* image) {
  const BITMAPINFO info = TopDown32(width, height);
  void* bits = nullptr;
  const DcOwner dc(CreateCompatibleDC(nullptr));
  // CreateDIBSection wants a place for the pixel pointer, but the pixels are read back through
  // ReadSection instead, which shares the repacking with the bitmaps.
  const BitmapOwner section(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!section) return false;
  bool drawn = false;
  {
    const Selection selected(dc.get(), section.get());
    std::uint8_t face[3];
    Face(face);
    const BrushOwner brush(CreateSolidBrush(RGB(face[0], face[1], face[2])));
    RECT all{0, 0, width, height};
    // The background must be painted before the icon, because DI_NORMAL leaves the pixels outside
    // the icon's mask as they were.
    FillRect(dc.get(), &all, brush.get());
    drawn = DrawIconEx(dc.get(), 0, 0, icon, width, height, 0, nullptr, DI_NORMAL) != FALSE;
  }  // the section must be out of the context before it is read
  return drawn && ReadSection(section.get(), width, height, image);
}

// The number is primary language plus sublanguage times 1024: English is 9 and its US form 1,
// giving 1033. Other languages show as the bare number.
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

// One picture in the listing. The text fields are ready for the table cells, and width stays a
// number because IndexPage multiplies it. AddBitmaps and AddGroups fill the fields by position, so
// a new or moved field must be matched in both.
struct Row {
  std::string kind, id, language, size, depth, bytes, note, file, dialogFile;
  int width = 0;
  Json data;  // the same as JSON, for --json
};

}  // namespace

// Takes the dimensions from the stored header and the pixels from the bitmap Windows loads. Data
// too short to hold a header is refused before anything is loaded.
bool LoadBitmapImage(HMODULE module, std::uint16_t id, RgbImage* image) {
  const StoredResource stored = FindStored(module, RT_BITMAP, id, LanguageOf(module, RT_BITMAP, id));
  BITMAPINFOHEADER header{};
  if (stored.size < sizeof header) return false;
  // Copied rather than read through a cast pointer, so the resource data need not be aligned for
  // the structure.
  std::memcpy(&header, stored.data, sizeof header);
  // LR_CREATEDIBSECTION keeps the bitmap's own colours; without it the bitmap would be converted
  // to suit the display.
  const BitmapOwner bitmap(
      static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  // The stored height may be negative for a top-down bitmap, while ReadSection needs a plain row
  // count.
  return bitmap && ReadSection(bitmap.get(), header.biWidth, std::abs(header.biHeight), image);
}

// Creates only the last part of the path, so the parent must be there already. A name that already
// exists counts as success, which lets a second run write into the same folder.
bool MakeFolder(const std::wstring& folder, std::string* error) {
  if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
  *error = "cannot create folder " + Utf8(folder) + ": " + WindowsError(GetLastError());
  return false;
}

namespace {

// Where the pictures go; the first failure ends the run, and error says what and why.
struct GalleryFolder {
  std::wstring dir;  // with its closing backslash
  // Borrowed from the caller and must outlive this object. Save and Fail can be const because they
  // write through the pointer, not to it.
  std::string* error;

  bool Save(const std::string& file, const RgbImage& image) const {
    // Widens the name one character at a time, which is right for ASCII only. The names built here
    // consist of fixed words, digits and underscores.
    const std::wstring path = dir + std::wstring(file.begin(), file.end());
    if (WritePng(path, image)) return true;
    *error = "cannot write " + Utf8(path) + ": " + WindowsError(GetLastError());
    return false;
  }
  // Returns false in every case, so a caller can record the message and give up in one return
  // statement.
  bool Fail(const std::string& what) const {
    *error = what;
    return false;
  }
};

// Appends one row per bitmap with an integer name, writing its files first. It stops at the first
// failure, and files already written stay in the folder.
bool AddBitmaps(HMODULE module, const GalleryFolder& folder, std::vector<Row>* rows) {
  for (std::uint16_t id : IntegerNames(module, RT_BITMAP)) {
    const std::string name = std::to_string(id);
    const WORD language = LanguageOf(module, RT_BITMAP, id);
    const StoredResource stored = FindStored(module, RT_BITMAP, id, language);
    BITMAPINFOHEADER header{};
    // A header left at zero never reaches a row, because LoadBitmapImage refuses the same short
    // data below.
    if (stored.size >= sizeof header) std::memcpy(&header, stored.data, sizeof header);
    RgbImage image;
    if (!LoadBitmapImage(module, id, &image))
      return folder.Fail("cannot load bitmap " + name + ": " + WindowsError(GetLastError()));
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
    // The picture as stored must be saved before ReplaceMagenta, which overwrites the same pixels.
    if (!folder.Save(row.file, image)) return false;
    if (ReplaceMagenta(&image)) {
      row.dialogFile = "bitmap_" + name + "_dialog.png";
      if (!folder.Save(row.dialogFile, image)) return false;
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
                {"dialog_file", TextOrNull(row.dialogFile)}};
    rows->push_back(row);
  }
  return true;
}

// What differs between icons and cursors, so that AddGroups can serve both. The name goes into
// messages, file names and the kind column; cursor picks the entry layout and the release
// function.
struct GroupKind {
  const char* name;
  LPCWSTR groupType;
  UINT loadAs;
  bool cursor;
};

// The first entry of an icon or cursor group: the image's size, depth, byte count and identifier.
struct GroupEntry {
  int width, height, bits, member;
  DWORD bytes;
};

// Skips the 6-byte group header and reads the 14-byte entry after it, so the caller must supply at
// least 20 bytes. Numbers are little-endian: bytes E8 02 00 00 give a count of 744.
GroupEntry FirstEntry(const std::uint8_t* directory, bool cursor) {
  const std::uint8_t* e = directory + 6;
  // Icons keep width and height in one byte each, cursors in two. A cursor's height also counts
  // its mask, hence the halving: 20 00 40 00 is 32 wide and 64 / 2 = 32 high.
  return {cursor ? e[0] | e[1] << 8 : e[0], cursor ? (e[2] | e[3] << 8) / 2 : e[1], e[6] | e[7] << 8,
          e[12] | e[13] << 8, e[8] | e[9] << 8 | e[10] << 16 | static_cast<DWORD>(e[11]) << 24};
}

// Draws the group's image and says what it is; a cursor's hot spot too.
bool DrawGroup(HMODULE module, const GroupKind& kind, std::uint16_t group, const GroupEntry& entry, RgbImage* image,
               std::string* note) {
  // Loaded without LR_SHARED, so the handle belongs to this function and must be released. Asking
  // for the entry's size keeps Windows from scaling to its default size.
  const HICON loaded =
      static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(group), kind.loadAs, entry.width, entry.height, 0));
  // Both kinds are released by their own function, so one owner stays empty.
  const IconOwner icon(kind.cursor ? nullptr : loaded);
  const CursorOwner cursor(kind.cursor ? loaded : nullptr);
  if (loaded == nullptr || !DrawOnFace(loaded, entry.width, entry.height, image)) return false;
  *note = std::string(kind.name) + " " + std::to_string(entry.member) + " of group " + std::to_string(group);
  ICONINFO info{};
  if (kind.cursor && GetIconInfo(loaded, &info)) {
    // GetIconInfo makes new bitmaps that the caller must delete, so both get an owner even though
    // only the hot spot is wanted. If the call fails, the note merely lacks the hot spot.
    const BitmapOwner colour(info.hbmColor), mask(info.hbmMask);
    *note += ", hot spot (" + std::to_string(info.xHotspot) + ", " + std::to_string(info.yHotspot) + ")";
  }
  return true;
}

// Reads the size from the group's first entry, draws at that size and appends a row. A group with
// several images therefore yields one picture.
bool AddGroups(HMODULE module, const GroupKind& kind, const GalleryFolder& folder, std::vector<Row>* rows) {
  for (std::uint16_t group : IntegerNames(module, kind.groupType)) {
    const std::string name = std::to_string(group);
    const WORD language = LanguageOf(module, kind.groupType, group);
    const StoredResource directory = FindStored(module, kind.groupType, group, language);
    // 20 is the 6-byte header plus one 14-byte entry, exactly what FirstEntry reads.
    if (directory.size < 20) return folder.Fail(std::string(kind.name) + " group " + name + " is too short");
    const GroupEntry e = FirstEntry(directory.data, kind.cursor);
    RgbImage image;
    std::string note;
    if (!DrawGroup(module, kind, group, e, &image, &note))
      return folder.Fail(std::string("cannot load ") + kind.name + " " + name + ": " + WindowsError(GetLastError()));
    Row row{std::string(kind.name) + " group",
            name,
            LanguageName(language),
            std::to_string(e.width) + " x " + std::to_string(e.height),
            std::to_string(e.bits) + " bits",
            std::to_string(e.bytes),
            note,
            std::string(kind.name) + "_" + name + ".png",
            "",
            e.width,
            {}};
    if (!folder.Save(row.file, image)) return false;
    row.data = {{"kind", row.kind},   {"id", group},           {"language", language}, {"width", e.width},
                {"height", e.height}, {"bits", e.bits},        {"bytes", e.bytes},     {"shows", note},
                {"file", row.file},   {"dialog_file", nullptr}};
    rows->push_back(row);
  }
  return true;
}

// Builds the whole page in memory. Only the note goes through Html, as the other cells hold
// numbers and fixed words.
std::string IndexPage(const std::vector<Row>& rows) {
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>dezariz.dll pictures</title>\n"
      "<style>body{font-family:sans-serif;background:#f4f4f4}table{border-collapse:collapse}"
      "td,th{border:1px solid #bbb;padding:4px 8px;text-align:left;vertical-align:middle}"
      "img{image-rendering:pixelated;image-rendering:crisp-edges}</style></head><body>\n"
      "<h1>Bitmaps, icons and cursor of dezariz.dll</h1>\n"
      "<p>Each picture as stored (magenta is the transparent background) and as a dialog shows it, "
      "enlarged where small.</p>\n<table>\n<tr><th>kind</th><th>identifier</th><th>language</th><th>size</th>"
      "<th>depth</th><th>bytes</th><th>shows</th><th>as stored</th><th>on a dialog</th></tr>\n";
  for (const Row& r : rows) {
    // Small pictures are enlarged by whole factors to keep pixels even: 32 wide shows at 96, 100
    // at 200, and 241 or more at its own size.
    const int zoom = r.width <= 64 ? 3 : r.width <= 240 ? 2 : 1;
    // Gives no tag for an empty name, leaving the cell blank. Only the width is set, so the
    // browser scales the height in proportion.
    auto img = [&](const std::string& file) {
      return file.empty() ? std::string()
                          : "<img src=\"" + file + "\" width=\"" + std::to_string(r.width * zoom) + "\">";
    };
    // Icons and cursors are already drawn on the face colour, so their one file fills both picture
    // columns. A bitmap without magenta has no second file and leaves the last column blank.
    html += "<tr><td>" + r.kind + "</td><td>" + r.id + "</td><td>" + r.language + "</td><td>" + r.size + "</td><td>" +
            r.depth + "</td><td>" + r.bytes + "</td><td>" + Html(r.note) + "</td><td>" + img(r.file) + "</td><td>" +
            img(r.dialogFile.empty() && r.kind != "bitmap" ? r.file : r.dialogFile) + "</td></tr>\n";
  }
  return html + "</table>\n</body></html>\n";
}

// The pictures as PNG files, and the index page when writeIndex says so.
bool WriteImages(HMODULE module, const std::wstring& folder, bool writeIndex, Json* listing, std::string* error) {
  if (!MakeFolder(folder, error)) return false;
  const GalleryFolder out{folder + L"\\", error};
  std::vector<Row> rows;
  // The order here is the order of rows on the page and in the listing. The || chain stops at the
  // first failure, whose message is already in error.
  if (!AddBitmaps(module, out, &rows) ||
      !AddGroups(module, GroupKind{"icon", RT_GROUP_ICON, IMAGE_ICON, false}, out, &rows) ||
      !AddGroups(module, GroupKind{"cursor", RT_GROUP_CURSOR, IMAGE_CURSOR, true}, out, &rows))
    return false;
  const std::wstring index = out.dir + L"index.html";
  if (writeIndex && !WriteWholeFile(index, IndexPage(rows)))
    return out.Fail("cannot write " + Utf8(index) + ": " + WindowsError(GetLastError()));
  // The listing is optional and is filled only after all files are written, so a failed run leaves
  // it unchanged.
  if (listing != nullptr) {
    Json pictures = Json::array();
    for (const Row& r : rows) pictures.push_back(r.data);
    *listing = {{"folder", Utf8(folder)}, {"index", Utf8(index)}, {"count", rows.size()}, {"pictures", pictures}};
  }
  return true;
}

}  // namespace

bool WriteImageGallery(HMODULE module, const std::wstring& folder, Json* listing, std::string* error) {
  return WriteImages(module, folder, /*writeIndex=*/true, listing, error);
}

// Writes the same pictures as WriteImageGallery but no index.html, for callers that need only the
// files.
bool WriteImageFiles(HMODULE module, const std::wstring& folder, Json* listing, std::string* error) {
  return WriteImages(module, folder, /*writeIndex=*/false, listing, error);
}

namespace {

int Images(const CommandContext& context) {
  std::vector<std::wstring> folder;
  std::string error;
  if (!ParseArguments("images", context.args, {}, 1, &folder, &error)) return BadInput(error);
  if (folder.empty()) return BadInput("images needs one argument: the folder to write into");
  // Filled even without --json, because the plain message takes its picture count from it.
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
