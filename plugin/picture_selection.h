// Printer picture selection: which option keywords decide the picture, and
// which bitmap to show for the host's current settings.
#pragma once

#include <cstdint>

#include "common/request_types.h"

namespace dezariz {

// Request 1006. Returns the address of the copy's closing NUL, or null when
// nothing was copied.
char* CopyPictureFeatureList(const std::uint32_t* capacity, void* out);

// Request 1007. Returns the bitmap identifier that was stored, 0 for none.
std::uint32_t SelectPicture(const char* settings, OutValue<std::uint32_t> out);

}  // namespace dezariz
