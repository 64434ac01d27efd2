// The module's resources as the loader lists them, for the commands that show
// or picture them (resources, strings, images, gallery).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The integer identifiers of one type, in ascending order.
std::vector<std::uint16_t> IntegerNames(HMODULE module, LPCWSTR type);
// The string names of one type, in the loader's order.
std::vector<std::wstring> StringNames(HMODULE module, LPCWSTR type);
// The first language a resource is stored under (each has one here).
WORD LanguageOf(HMODULE module, LPCWSTR type, std::uint16_t id);

struct StoredResource {
  const std::uint8_t* data = nullptr;
  DWORD size = 0;
};
StoredResource FindStored(HMODULE module, LPCWSTR type, std::uint16_t id, WORD language);

// Every resource: type, name and language, as the loader enumerates them.
struct ResourceEntry {
  std::string type;           // a readable name for the standard types
  std::string name;           // the identifier, or the string name in UTF-8
  std::uintptr_t typeId = 0;  // the standard type's number, 0 for a named type
  WORD language = 0;
};
std::vector<ResourceEntry> ResourceInventory(HMODULE module);

}  // namespace host
