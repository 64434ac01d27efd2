#include "plugin/picture_selection.h"

namespace dezariz {

// Not built yet: both requests answer nothing.
char* CopyPictureFeatureList(const std::uint32_t*, void*) { return nullptr; }
std::uint32_t SelectPicture(const char*, OutValue<std::uint32_t>) { return 0; }

}  // namespace dezariz
