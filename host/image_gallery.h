// The module's bitmaps, icons and cursor as PNG files with an index page.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "host/json.h"
#include "host/png_writer.h"

namespace host {

// Writes into folder (created when missing, its parent must exist). On the
// first failure stops and says why in error; listing gets the pictures as data.
bool WriteImageGallery(HMODULE module, const std::wstring& folder, Json* listing, std::string* error);
// The same without the index page, for a caller that writes a page of its own
// (listing still names folder\index.html as the index).
bool WriteImageFiles(HMODULE module, const std::wstring& folder, Json* listing, std::string* error);

// Creates a folder, or finds it there; error says why not.
bool MakeFolder(const std::wstring& folder, std::string* error);

// One bitmap of the module, as the host loads it.
bool LoadBitmapImage(HMODULE module, std::uint16_t id, RgbImage* image);

}  // namespace host
