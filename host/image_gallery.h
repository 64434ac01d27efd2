// The module's bitmaps, icons and cursor as PNG files with an index page.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "host/png_writer.h"

namespace host {

// Writes into folder (created when missing); returns 0 when every picture was written.
int WriteImageGallery(HMODULE module, const std::wstring& folder);

// One bitmap of the module, as the host loads it.
bool LoadBitmapImage(HMODULE module, std::uint16_t id, RgbImage* image);

}  // namespace host
