#include "plugin/picture_selection.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "common/nul_scan.h"
#include "common/pair_value.h"
#include "common/string_list.h"
#include "resources/image_ids.h"

namespace dezariz {
namespace {

// The keywords that decide the picture, as a MultiSz. Not the keyword under
// which auto-configuration reports the tray option: only this setting counts.
constexpr char PictureFeatureList[] = "KTPaperTrayConfiguration\0";
static_assert(sizeof PictureFeatureList == 26);  // keyword, its NUL, closing NUL

struct PictureEntry {
  const char* options;  // one option per keyword of PictureFeatureList, in order; null ends
  std::uint16_t bitmapId;
};

constexpr PictureEntry kPictureEntries[] = {
    {"None\0", IDB_PRINTER},
    {"1TrayModule\0", IDB_PRINTER_TRAY_MODULE},
    {nullptr, 0},
};
static_assert(kPictureEntries[std::size(kPictureEntries) - 1].options == nullptr);

// The answer takes one keyword's value: the list holds one keyword, and each
// entry one option, whose length with its NUL is measured here.
constexpr std::size_t TextBytes(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') ++n;
  return n + 1;
}
static_assert(TextBytes(PictureFeatureList) + 1 == sizeof PictureFeatureList, "one keyword");
constexpr bool EachEntryHoldsOneOption() {
  for (const PictureEntry* entry = kPictureEntries; entry->options != nullptr; ++entry)
    if (TextBytes(entry->options) < 2 || entry->options[TextBytes(entry->options)] != '\0') return false;
  return true;
}
static_assert(EachEntryHoldsOneOption());
constexpr auto kOptionBytes = [] {
  std::array<std::size_t, std::size(kPictureEntries) - 1> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = TextBytes(kPictureEntries[i].options);
  return bytes;
}();

constexpr PairKey<sizeof PictureFeatureList - 1> PictureKeyword() {
  PairKey<sizeof PictureFeatureList - 1> key{};
  for (std::size_t i = 0; i + 1 < sizeof PictureFeatureList; ++i) key.bytes[i] = PictureFeatureList[i];
  return key;
}
constexpr auto kPictureKeyword = PictureKeyword();

}  // namespace

char* CopyPictureFeatureList(const std::uint32_t* capacity, void* out) {
  std::uint32_t bytes;
  std::memcpy(&bytes, capacity, sizeof bytes);  // the host promises no alignment
  // CopyMultiSz's rule with the length known in advance: all of the list or
  // nothing, in fixed-size moves rather than a measuring walk and a call.
  if (out == nullptr || bytes < sizeof PictureFeatureList) return nullptr;
  std::memcpy(out, PictureFeatureList, sizeof PictureFeatureList);
  return static_cast<char*>(out) + sizeof PictureFeatureList - 1;
}

std::uint32_t SelectPicture(const char* settings, OutValue<std::uint32_t> out) {
  // The host's settings read where they lie, as the lists would hold them:
  // the keyword's value from its first string, nothing from one that does not
  // fit the lists' capacity. An empty value chooses nothing, and no entry is
  // empty.
  const char* value = PairValue(settings, kPictureKeyword, StringList::kCapacity);
  std::uint32_t bitmapId = 0;
  if (value != nullptr) {
    const std::size_t bytes = nul_scan::TextLength(value) + 1;
    for (std::size_t i = 0; i < kOptionBytes.size(); ++i) {
      if (bytes == kOptionBytes[i] && nul_scan::SameBytes(value, kPictureEntries[i].options, bytes)) {
        bitmapId = kPictureEntries[i].bitmapId;
        break;
      }
    }
  }
  out.Store(bitmapId);
  return bitmapId;
}

}  // namespace dezariz
