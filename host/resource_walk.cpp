/*
 * Lists and looks up a module's resources through the Win32 enumeration calls. The lambdas capture
 * nothing, so they can serve as C callbacks, and results travel through the LONG_PTR parameter as
 * the address of a local in the calling function. This works because the enumerations run
 * synchronously and finish before that local goes away. An enumeration that finds nothing leaves
 * the local as it began, so callers get an empty list or language 0.
 */
#include "host/resource_walk.h"

#include <algorithm>
#include <map>

#include "host/text.h"

namespace host {

std::vector<std::uint16_t> IntegerNames(HMODULE module, LPCWSTR type) {
  std::vector<std::uint16_t> ids;
  EnumResourceNamesW(
      module, type,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
        // A resource name is either a 16-bit integer carried in the pointer or a real string
        // pointer; this test tells them apart, and the cast to 16 bits then loses nothing.
        if (IS_INTRESOURCE(name))
          reinterpret_cast<std::vector<std::uint16_t>*>(param)->push_back(
              static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(name)));
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&ids));
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<std::wstring> StringNames(HMODULE module, LPCWSTR type) {
  std::vector<std::wstring> names;
  EnumResourceNamesW(
      module, type,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
        // push_back builds a wstring, copying the text while the callback's pointer is still
        // valid.
        if (!IS_INTRESOURCE(name)) reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(name);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&names));
  return names;
}

WORD LanguageOf(HMODULE module, LPCWSTR type, std::uint16_t id) {
  WORD language = 0;
  EnumResourceLanguagesW(
      module, type, MAKEINTRESOURCEW(id),
      [](HMODULE, LPCWSTR, LPCWSTR, WORD found, LONG_PTR param) -> BOOL {
        *reinterpret_cast<WORD*>(param) = found;
        return FALSE;  // the first is enough
      },
      reinterpret_cast<LONG_PTR>(&language));
  return language;
}

StoredResource FindStored(HMODULE module, LPCWSTR type, std::uint16_t id, WORD language) {
  HRSRC info = FindResourceExW(module, type, MAKEINTRESOURCEW(id), language);
  if (info == nullptr) return {};
  // The pointer leads into the loaded module's own image: it must not be freed, and it holds until
  // the module is unloaded.
  return {static_cast<const std::uint8_t*>(LockResource(LoadResource(module, info))), SizeofResource(module, info)};
}

namespace {

std::string NameText(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return std::to_string(reinterpret_cast<std::uintptr_t>(name));
  return Utf8(name);
}

std::string TypeText(LPCWSTR type) {
  static const std::map<std::uintptr_t, const char*> kNames = {
      {1, "cursor"},        {2, "bitmap"},       {3, "icon"},         {4, "menu"},
      {5, "dialog"},        {6, "string table"}, {9, "accelerators"}, {10, "raw data"},
      {12, "cursor group"}, {14, "icon group"},  {16, "version"},     {24, "manifest"}};
  if (!IS_INTRESOURCE(type)) return Utf8(type);
  auto it = kNames.find(reinterpret_cast<std::uintptr_t>(type));
  // Type 3 gives "icon"; type 7, absent from the map, gives "type 7".
  return it != kNames.end() ? it->second : "type " + NameText(type);
}

struct Walk {
  std::vector<ResourceEntry> entries;
  LPCWSTR type = nullptr;
  LPCWSTR name = nullptr;
};

}  // namespace

std::vector<ResourceEntry> ResourceInventory(HMODULE module) {
  Walk walk;
  // Three nested enumerations, types, then names, then languages, pass the same Walk pointer down.
  // Icon 5 stored under language 1040 becomes {"icon", "5", 3, 1040}, and a second language would
  // add another entry.
  EnumResourceTypesW(
      module,
      [](HMODULE m, LPWSTR type, LONG_PTR p) -> BOOL {
        reinterpret_cast<Walk*>(p)->type = type;
        EnumResourceNamesW(
            m, type,
            [](HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR p) -> BOOL {
              reinterpret_cast<Walk*>(p)->name = name;
              EnumResourceLanguagesW(
                  m, type, name,
                  [](HMODULE, LPCWSTR type, LPCWSTR name, WORD lang, LONG_PTR p) -> BOOL {
                    const std::uintptr_t id = IS_INTRESOURCE(type) ? reinterpret_cast<std::uintptr_t>(type) : 0;
                    reinterpret_cast<Walk*>(p)->entries.push_back({TypeText(type), NameText(name), id, lang});
                    return TRUE;
                  },
                  p);
              return TRUE;
            },
            p);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&walk));
  return walk.entries;
}

}  // namespace host
