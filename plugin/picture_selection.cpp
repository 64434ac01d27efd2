#include "plugin/picture_selection.h"

#include <cstring>
#include <iterator>

#include "common/keyed_string_list.h"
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
  StringList wanted(PictureFeatureList);
  KeyedStringList current(settings, '\0');
  StringList chosen;
  // A keyword without a value adds nothing: Add ignores null and empty texts.
  for (const char* keyword = wanted.First(); keyword != nullptr; keyword = wanted.Next())
    chosen.Add(current.ValueOf(keyword));

  std::uint32_t bitmapId = 0;
  for (const PictureEntry* entry = kPictureEntries; entry->options != nullptr; ++entry) {
    if (chosen.EqualsMultiSz(entry->options)) {
      bitmapId = entry->bitmapId;
      break;
    }
  }
  out.Store(bitmapId);
  return bitmapId;
}

}  // namespace dezariz
