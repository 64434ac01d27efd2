// The bitmaps, icons and cursor as the host finds them in the built module:
// identifiers, languages, header fields, byte counts, backgrounds, the copies
// that must be identical, and the groups that name their images.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/image_ids.h"
#include "tests/support/module_under_test.h"

namespace dezariz::test {
namespace {

// Checks the pictures in the built module against tables of expected values, reading the stored
// resource bytes and also loading some of them through the system. Lookups go through FindIn,
// which returns a pointer and a size inside the module that Module loads; bitmap sizes come from
// kBitmaps, icon and cursor sizes from kGroups. The Images fixture stops a test before its body
// when the module is not there, so the helpers do not report a failed load themselves.
constexpr WORD kItalian = MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN);       // 1040
constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033

// Every bitmap, by runs of identifiers, as the module must carry them.
struct BitmapRun {
  std::uint16_t first, last;
  int width, height, bits;
  // The whole resource: header, palette, pixels and trailing bytes. For 10950 that is 40 + 1024 +
  // 40 * 40 + 2 = 2666.
  DWORD bytes;
  bool magenta;  // background of pure magenta
};

// The layout previews may carry 26,664 or 26,666 bytes; the pages-per-sheet
// previews carry no trailing bytes and the booklet previews two.
const BitmapRun kBitmaps[] = {
    {10950, 10950, 40, 40, 8, 2666, true},    {11000, 11000, 121, 30, 8, 4784, true},
    {11002, 11003, 225, 160, 8, 37546, true}, {11223, 11223, 39, 72, 8, 3946, true},
    {11400, 11421, 160, 160, 8, 26664, true}, {11422, 11457, 160, 160, 8, 26666, true},
    {12000, 12000, 121, 30, 8, 4784, true},   {12002, 12002, 496, 320, 24, 476202, false},
    {12100, 12105, 60, 60, 8, 4666, true},    {12106, 12172, 40, 40, 8, 2666, true},
    {12173, 12173, 17, 17, 8, 1406, true},    {12174, 12178, 40, 40, 8, 2666, true},
    {12218, 12221, 40, 40, 8, 2666, true},    {12222, 12222, 203, 10, 8, 3104, false},
    {12313, 12313, 36, 32, 8, 2218, true},    {12314, 12314, 36, 32, 8, 2216, true},
    {12319, 12319, 32, 32, 8, 2090, true},
};

bool IsLayoutPreview(std::uint16_t id) { return id >= 11400 && id <= 11457; }

HMODULE Module() {
  // The static makes the load happen on the first call only, and the handle is never freed, so
  // pointers returned by FindIn stay valid for the whole run.
  static const HMODULE module = LoadLibraryW(ModulePath().c_str());
  return module;
}

struct Found {
  const std::uint8_t* data = nullptr;
  DWORD size = 0;
};

// Looks under one given language, which is how the tests tell the two languages apart. A missing
// resource gives the default Found, with null and 0, so callers test the pointer before they read.
Found FindIn(LPCWSTR type, std::uint16_t id, WORD language) {
  HRSRC info = FindResourceExW(Module(), type, MAKEINTRESOURCEW(id), language);
  if (info == nullptr) return {};
  HGLOBAL loaded = LoadResource(Module(), info);
  return {static_cast<const std::uint8_t*>(LockResource(loaded)), SizeofResource(Module(), info)};
}

std::vector<std::uint16_t> Names(LPCWSTR type) {
  std::vector<std::uint16_t> ids;
  EnumResourceNamesW(
      Module(), type,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
        auto* out = reinterpret_cast<std::vector<std::uint16_t>*>(param);
        // A resource with a text name is recorded as 0. No expected list contains 0, so such a
        // resource makes the comparison fail instead of going unnoticed.
        out->push_back(IS_INTRESOURCE(name) ? static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(name)) : 0);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&ids));
  // The comparisons are by position and the expected lists ascend, so the result must not depend
  // on the order of enumeration.
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<WORD> Languages(LPCWSTR type, std::uint16_t id) {
  std::vector<WORD> languages;
  EnumResourceLanguagesW(
      Module(), type, MAKEINTRESOURCEW(id),
      [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) -> BOOL {
        reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&languages));
  return languages;
}

// The result ascends without sorting because the runs in kBitmaps ascend and do not overlap; a run
// put out of order would break the comparison with Names. The loop counts in int, so even a run
// ending at 65535 would stop.
std::vector<std::uint16_t> ExpectedBitmapIds() {
  std::vector<std::uint16_t> ids;
  for (const BitmapRun& run : kBitmaps)
    for (int id = run.first; id <= run.last; ++id) ids.push_back(static_cast<std::uint16_t>(id));
  return ids;
}

Found Bitmap(std::uint16_t id) { return FindIn(RT_BITMAP, id, IsLayoutPreview(id) ? kEnglishUs : kItalian); }

class Images : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body. With a null handle the lookups
  // would search the test program itself instead of the module.
  void SetUp() override { ASSERT_NE(Module(), nullptr) << "dezariz.dll cannot be loaded"; }
};

TEST_F(Images, ModuleHoldsExactlyTheListedBitmapsIconsAndCursor) {
  const std::vector<std::uint16_t> bitmaps = ExpectedBitmapIds();
  EXPECT_EQ(bitmaps.size(), 152u);
  EXPECT_EQ(Names(RT_BITMAP), bitmaps);
  EXPECT_EQ(Names(RT_ICON), (std::vector<std::uint16_t>{2, 3, 4}));
  EXPECT_EQ(Names(RT_GROUP_ICON), (std::vector<std::uint16_t>{10005, 10006, 12001}));
  EXPECT_EQ(Names(RT_CURSOR), (std::vector<std::uint16_t>{1}));
  EXPECT_EQ(Names(RT_GROUP_CURSOR), (std::vector<std::uint16_t>{11001}));
}

TEST_F(Images, LayoutPreviewsAreUsEnglishOnlyAndEverythingElseItalian) {
  for (std::uint16_t id : ExpectedBitmapIds()) {
    const bool preview = IsLayoutPreview(id);
    SCOPED_TRACE("bitmap " + std::to_string(id));
    EXPECT_EQ(Languages(RT_BITMAP, id), (std::vector<WORD>{preview ? kEnglishUs : kItalian}));
    EXPECT_EQ(FindIn(RT_BITMAP, id, kEnglishUs).data != nullptr, preview);
    EXPECT_EQ(FindIn(RT_BITMAP, id, kItalian).data != nullptr, !preview);
    // Asked without a language, as the host asks, every bitmap is found.
    EXPECT_NE(FindResourceW(Module(), MAKEINTRESOURCEW(id), RT_BITMAP), nullptr);
  }
  struct Other {
    LPCWSTR type;
    std::uint16_t id;
  };
  for (const Other& o :
       {Other{RT_ICON, 2}, Other{RT_ICON, 3}, Other{RT_ICON, 4}, Other{RT_GROUP_ICON, 10005},
        Other{RT_GROUP_ICON, 10006}, Other{RT_GROUP_ICON, 12001}, Other{RT_CURSOR, 1}, Other{RT_GROUP_CURSOR, 11001}}) {
    EXPECT_EQ(Languages(o.type, o.id), (std::vector<WORD>{kItalian})) << o.id;
  }
}

// Reads the palette colour (8 bits) or the colour itself (24 bits) of a pixel,
// y counted from the top.
COLORREF PixelAt(const Found& f, const BITMAPINFOHEADER& h, int x, int y) {
  // Rows are padded to a multiple of four bytes: 121 pixels at 8 bits are 968 bits, which round up
  // to 31 groups of 32 bits, or 124 bytes.
  const int stride = ((h.biWidth * h.biBitCount + 31) / 32) * 4;
  const std::uint8_t* pixels = f.data + h.biSize + (h.biBitCount == 8 ? 1024 : 0);
  // The rows are stored from the bottom up, so y = 0 in a bitmap 30 high is stored row 29. This
  // holds only for a positive biHeight.
  const std::uint8_t* p = pixels + static_cast<std::size_t>(h.biHeight - 1 - y) * stride;
  if (h.biBitCount == 24) return RGB(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
  // The pixel byte is an index into the palette, whose entries hold blue, green, red and an unused
  // byte; RGB takes red first, so the order is turned round.
  const std::uint8_t* q = f.data + h.biSize + 4 * p[x];
  return RGB(q[2], q[1], q[0]);
}

TEST_F(Images, EveryBitmapHasItsSizeDepthLayoutAndByteCount) {
  for (const BitmapRun& run : kBitmaps) {
    for (int id = run.first; id <= run.last; ++id) {
      SCOPED_TRACE("bitmap " + std::to_string(id));
      const Found f = Bitmap(static_cast<std::uint16_t>(id));
      ASSERT_NE(f.data, nullptr);
      EXPECT_EQ(f.size, run.bytes);
      ASSERT_GE(f.size, sizeof(BITMAPINFOHEADER));
      BITMAPINFOHEADER h;
      std::memcpy(&h, f.data, sizeof h);
      EXPECT_EQ(h.biSize, 40u);
      EXPECT_EQ(h.biWidth, run.width);
      EXPECT_EQ(h.biHeight, run.height);  // positive: rows stored bottom-up
      EXPECT_EQ(h.biPlanes, 1);
      EXPECT_EQ(h.biBitCount, run.bits);
      EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
      const DWORD paletteBytes = run.bits == 8 ? 1024 : 0;
      if (run.bits == 8)
        EXPECT_TRUE(h.biClrUsed == 0 || h.biClrUsed == 256) << h.biClrUsed;
      else
        EXPECT_EQ(h.biClrUsed, 0u);
      const DWORD stride = ((run.width * run.bits + 31) / 32) * 4;
      // For 12222, 203 pixels pad to 204 bytes a row, so 40 + 1024 + 204 * 10 = 3104, with nothing
      // after them. The size check that follows is fatal, since PixelAt would otherwise read
      // beyond a short resource.
      const DWORD pixels = 40 + paletteBytes + stride * run.height;
      // At most two bytes follow the pixels.
      ASSERT_TRUE(f.size == pixels || f.size == pixels + 2) << f.size << " for " << pixels;

      // The background, and enough colours that it is a picture, not a fill.
      const COLORREF magenta = RGB(255, 0, 255);
      std::set<COLORREF> colours;
      bool anyMagenta = false;
      for (int y = 0; y < run.height; ++y)
        for (int x = 0; x < run.width; ++x) {
          const COLORREF c = PixelAt(f, h, x, y);
          colours.insert(c);
          anyMagenta |= c == magenta;
        }
      if (run.magenta) {
        for (auto [x, y] : {std::pair{0, 0}, {run.width - 1, 0}, {0, run.height - 1}, {run.width - 1, run.height - 1}})
          EXPECT_EQ(PixelAt(f, h, x, y), magenta) << "corner " << x << "," << y;
      } else {
        EXPECT_FALSE(anyMagenta);
      }
      // The background does not count as a picture colour. The subtraction cannot go below zero,
      // because magenta is in the set whenever anyMagenta is true.
      EXPECT_GE(colours.size() - (anyMagenta ? 1 : 0), 3u);
    }
  }
}

TEST_F(Images, BrightnessScaleRunsFromBlackToWhite) {
  const Found f = Bitmap(12222);
  ASSERT_NE(f.data, nullptr);
  BITMAPINFOHEADER h;
  std::memcpy(&h, f.data, sizeof h);
  // Starts below the lowest grey value, so the first column passes. Equal neighbours pass too;
  // only a darker column fails.
  int last = -1;
  for (int x = 0; x < h.biWidth; ++x) {
    const COLORREF c = PixelAt(f, h, x, 5);
    ASSERT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) << "not grey at " << x;
    EXPECT_GE(GetRValue(c), last) << "darker again at " << x;
    last = GetRValue(c);
    for (int y = 0; y < h.biHeight; ++y) EXPECT_EQ(PixelAt(f, h, x, y), c) << x << "," << y;
  }
  EXPECT_EQ(PixelAt(f, h, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(f, h, h.biWidth - 1, 0), RGB(255, 255, 255));
}

TEST_F(Images, OnlyTheListedCopiesAreIdentical) {
  // Bitmaps grouped by their bytes: every group of more than one must be listed.
  std::map<std::string, std::vector<std::uint16_t>> byContent;
  for (std::uint16_t id : ExpectedBitmapIds()) {
    const Found f = Bitmap(id);
    ASSERT_NE(f.data, nullptr) << id;
    // The full contents are the key, so bitmaps share an entry only when size and bytes both
    // match. Identifiers are added in ascending order, which is the order the expected groups are
    // written in.
    byContent[std::string(reinterpret_cast<const char*>(f.data), f.size)].push_back(id);
  }
  std::set<std::vector<std::uint16_t>> copies;
  for (const auto& [bytes, ids] : byContent)
    if (ids.size() > 1) copies.insert(ids);
  const std::set<std::vector<std::uint16_t>> expected = {{11000, 12000}, {11422, 11438}, {11426, 11440},
                                                         {11439, 11442}, {11441, 11446}, {12106, 12116, 12144}};
  EXPECT_EQ(copies, expected);

  // The two printer pictures share size, depth and byte count, not pixels.
  const Found without = Bitmap(IDB_PRINTER), with = Bitmap(IDB_PRINTER_TRAY_MODULE);
  ASSERT_EQ(without.size, with.size);
  EXPECT_EQ(std::memcmp(without.data, with.data, 40), 0) << "headers differ";
  EXPECT_NE(std::memcmp(without.data, with.data, without.size), 0);
}

TEST_F(Images, LoadBitmapLoadsBothPrinterPictures) {
  for (std::uint16_t id : {IDB_PRINTER, IDB_PRINTER_TRAY_MODULE}) {
    HBITMAP bitmap = LoadBitmapW(Module(), MAKEINTRESOURCEW(id));
    ASSERT_NE(bitmap, nullptr) << id;
    BITMAP info{};
    EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 225) << id;
    EXPECT_EQ(info.bmHeight, 160) << id;
    DeleteObject(bitmap);
  }
}

struct GroupCase {
  const char* name;
  bool cursor;
  // The group is what callers ask for; the member is the separately stored image that the group's
  // entry points to.
  std::uint16_t group, member;
  int size;
  DWORD bytes;
};

const GroupCase kGroups[] = {
    {"information mark", false, 10005, 2, 13, 260},
    {"warning sign", false, 10006, 3, 32, 744},
    {"computer with printer", false, 12001, 4, 32, 744},
    {"pointing hand", true, 11001, 1, 32, 748},
};

#pragma pack(push, 2)
struct GroupHeader {
  WORD reserved, type, count;
};
// With the usual alignment the struct would be padded from 14 to 16 bytes and would no longer
// match the stored entry; packing to 2 prevents that.
struct IconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bits;
  DWORD bytes;
  WORD id;
};
struct CursorEntry {
  WORD width, height, planes, bits;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(IconEntry) == 14 && sizeof(CursorEntry) == 14);

TEST_F(Images, GroupsNameTheirOneImage) {
  for (const GroupCase& g : kGroups) {
    SCOPED_TRACE(g.name);
    const Found group = FindIn(g.cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, g.group, kItalian);
    ASSERT_NE(group.data, nullptr);
    ASSERT_EQ(group.size, sizeof(GroupHeader) + 14);
    GroupHeader header;
    std::memcpy(&header, group.data, sizeof header);
    EXPECT_EQ(header.reserved, 0);
    EXPECT_EQ(header.type, g.cursor ? 2 : 1);
    EXPECT_EQ(header.count, 1);
    if (g.cursor) {
      CursorEntry e;
      std::memcpy(&e, group.data + sizeof header, sizeof e);
      EXPECT_EQ(e.width, g.size);
      EXPECT_EQ(e.height, 2 * g.size);  // image and mask, as the image header counts them
      EXPECT_EQ(e.bits, 4);
      EXPECT_EQ(e.bytes, g.bytes);
      EXPECT_EQ(e.id, g.member);
    } else {
      IconEntry e;
      std::memcpy(&e, group.data + sizeof header, sizeof e);
      EXPECT_EQ(e.width, g.size);
      EXPECT_EQ(e.height, g.size);
      EXPECT_EQ(e.colours, 16);
      EXPECT_EQ(e.bits, 4);
      EXPECT_EQ(e.bytes, g.bytes);
      EXPECT_EQ(e.id, g.member);
    }
    // The system picks the same image out of the group.
    EXPECT_EQ(LookupIconIdFromDirectoryEx(const_cast<PBYTE>(group.data), !g.cursor, g.size, g.size, 0), g.member);

    // The image: 16 colours at 4 bits per pixel, then the 1-bit mask.
    const Found image = FindIn(g.cursor ? RT_CURSOR : RT_ICON, g.member, kItalian);
    ASSERT_NE(image.data, nullptr);
    EXPECT_EQ(image.size, g.bytes);
    // A cursor image starts with its hot spot, two words, so its header begins four bytes later
    // than an icon's.
    const std::uint8_t* dib = image.data + (g.cursor ? 4 : 0);
    if (g.cursor) {
      WORD hot[2];
      std::memcpy(hot, image.data, sizeof hot);
      EXPECT_EQ(hot[0], 0);
      EXPECT_EQ(hot[1], 0);
    }
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, g.size);
    EXPECT_EQ(h.biHeight, 2 * g.size);
    EXPECT_EQ(h.biBitCount, 4);
    EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
    // At 13 pixels, 52 bits of colour round up to 8 bytes and 13 bits of mask to 4.
    const DWORD colourRow = ((g.size * 4 + 31) / 32) * 4, maskRow = ((g.size + 31) / 32) * 4;
    // The 64 bytes are 16 palette entries of four bytes. Size 13 gives 40 + 64 + (8 + 4) * 13 =
    // 260, and the cursor gives 40 + 64 + (16 + 4) * 32 + 4 = 748.
    EXPECT_EQ(40 + 64 + (colourRow + maskRow) * g.size + (g.cursor ? 4 : 0), g.bytes);
    // Something is drawn and something is left clear.
    const std::uint8_t* mask = dib + 40 + 64 + colourRow * g.size;
    // A set mask bit marks a transparent pixel, and the leftmost pixel is the highest bit: x = 10
    // is bit 5 of the second byte.
    int clear = 0;
    for (int y = 0; y < g.size; ++y)
      for (int x = 0; x < g.size; ++x) clear += (mask[y * maskRow + x / 8] >> (7 - x % 8)) & 1;
    EXPECT_GT(clear, 0);
    // The limit is three quarters of the area, so at 32 by 32 at most 767 of the 1024 pixels may
    // be clear.
    EXPECT_LT(clear, g.size * g.size / 2 + g.size * g.size / 4);
  }
}

TEST_F(Images, IconsAndCursorLoadWithTheirSizesAndHotSpot) {
  for (const GroupCase& g : kGroups) {
    SCOPED_TRACE(g.name);
    HANDLE loaded =
        LoadImageW(Module(), MAKEINTRESOURCEW(g.group), g.cursor ? IMAGE_CURSOR : IMAGE_ICON, g.size, g.size, 0);
    ASSERT_NE(loaded, nullptr);
    ICONINFO info{};
    // GetIconInfo creates new bitmaps for colour and mask, so both are deleted below. The icon or
    // cursor is destroyed as well, because LoadImageW was called without the shared flag.
    ASSERT_TRUE(GetIconInfo(static_cast<HICON>(loaded), &info));
    EXPECT_EQ(info.fIcon, g.cursor ? FALSE : TRUE);
    if (g.cursor) {
      EXPECT_EQ(info.xHotspot, 0u);
      EXPECT_EQ(info.yHotspot, 0u);
    }
    BITMAP colour{};
    ASSERT_NE(info.hbmColor, nullptr);
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, g.size);
    EXPECT_EQ(colour.bmHeight, g.size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (g.cursor)
      DestroyCursor(static_cast<HCURSOR>(loaded));
    else
      DestroyIcon(static_cast<HICON>(loaded));
  }
  // The icon control's way: by the group's identifier through LoadIcon.
  EXPECT_NE(LoadIconW(Module(), MAKEINTRESOURCEW(10005)), nullptr);
  // LoadCursorW, like LoadIconW, returns a shared handle, so nothing is destroyed here.
  EXPECT_NE(LoadCursorW(Module(), MAKEINTRESOURCEW(11001)), nullptr);
}

}  // namespace
}  // namespace dezariz::test
