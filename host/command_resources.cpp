// resources, strings, version: what the module carries, read through the
// loader's resource functions as the host reads it.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/answer.h"
#include "host/command.h"

namespace host {
namespace {

std::string ResourceName(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return std::to_string(reinterpret_cast<std::uintptr_t>(name));
  return Narrow(name);
}

std::string TypeName(LPCWSTR type) {
  static const std::map<std::uintptr_t, const char*> kNames = {
      {1, "cursor"}, {2, "bitmap"}, {3, "icon"}, {4, "menu"}, {5, "dialog"}, {6, "string table"},
      {9, "accelerators"}, {10, "raw data"}, {12, "cursor group"}, {14, "icon group"},
      {16, "version"}, {24, "manifest"}};
  if (!IS_INTRESOURCE(type)) return Narrow(type);
  auto it = kNames.find(reinterpret_cast<std::uintptr_t>(type));
  return it != kNames.end() ? it->second : "type " + ResourceName(type);
}

struct Entry {
  std::string type;
  std::string name;
  WORD language;
};

std::vector<Entry> Inventory(HMODULE module) {
  struct Walk {
    std::vector<Entry> entries;
  } walk;
  EnumResourceTypesW(module, [](HMODULE m, LPWSTR type, LONG_PTR p) -> BOOL {
    EnumResourceNamesW(m, type, [](HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR p) -> BOOL {
      auto& w = *reinterpret_cast<Walk*>(p);
      const std::string nameText = ResourceName(name);
      struct Pair { Walk* w; std::string name; } pair{&w, nameText};
      EnumResourceLanguagesW(m, type, name, [](HMODULE, LPCWSTR type, LPCWSTR, WORD lang, LONG_PTR p) -> BOOL {
        auto& pr = *reinterpret_cast<Pair*>(p);
        pr.w->entries.push_back({TypeName(type), pr.name, lang});
        return TRUE;
      }, reinterpret_cast<LONG_PTR>(&pair));
      return TRUE;
    }, p);
    return TRUE;
  }, reinterpret_cast<LONG_PTR>(&walk));
  return walk.entries;
}

int Resources(const CommandContext& context) {
  const std::vector<Entry> entries = Inventory(context.module.handle());
  std::map<std::pair<std::string, WORD>, std::vector<std::string>> groups;
  for (const Entry& e : entries) groups[{e.type, e.language}].push_back(e.name);
  if (context.json) {
    std::printf("[");
    bool first = true;
    for (const auto& [key, names] : groups) {
      std::printf("%s{\"type\": %s, \"language\": %u, \"count\": %zu, \"names\": [", first ? "" : ", ",
                  JsonQuote(key.first).c_str(), key.second, names.size());
      for (std::size_t i = 0; i < names.size(); ++i) std::printf("%s%s", i ? ", " : "", JsonQuote(names[i]).c_str());
      std::printf("]}");
      first = false;
    }
    std::printf("]\n");
    return 0;
  }
  std::printf("%-14s %-9s %6s  %s\n", "type", "language", "count", "identifiers");
  for (const auto& [key, names] : groups) {
    std::string shown = names.front();
    if (names.size() > 1) shown += (names.size() > 2 ? " ... " : ", ") + names.back();
    std::printf("%-14s %-9u %6zu  %s\n", key.first.c_str(), key.second, names.size(), shown.c_str());
  }
  std::printf("%-14s %-9s %6zu\n", "total", "", entries.size());
  return 0;
}

// A string table block holds sixteen counted UTF-16 strings.
int Strings(const CommandContext& context) {
  HMODULE module = context.module.handle();
  std::vector<std::pair<unsigned, std::wstring>> strings;
  for (const Entry& e : Inventory(module)) {
    if (e.type != "string table") continue;
    const unsigned block = std::stoul(e.name);
    HRSRC found = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(block), e.language);
    const auto* p = static_cast<const WCHAR*>(LockResource(LoadResource(module, found)));
    if (p == nullptr) continue;
    for (unsigned i = 0; i < 16; ++i) {
      const unsigned length = *p++;
      if (length != 0) strings.push_back({(block - 1) * 16 + i, std::wstring(p, length)});
      p += length;
    }
  }
  if (context.json) std::printf("{");
  bool first = true;
  for (const auto& [id, text] : strings) {
    const std::string shown = JsonQuote(Narrow(text));
    if (context.json) std::printf("%s\"%u\": %s", first ? "" : ", ", id, shown.c_str());
    else std::printf("%5u  %s\n", id, shown.c_str());
    first = false;
  }
  if (context.json) std::printf("}\n");
  else std::printf("%zu strings\n", strings.size());
  return 0;
}

// Walks the version block: each node is length, value length, type, key, value, children.
void WalkVersion(const BYTE* node, const std::string& path, Answer& a) {
  const WORD length = *reinterpret_cast<const WORD*>(node);
  const WORD valueLength = *reinterpret_cast<const WORD*>(node + 2);
  const WORD type = *reinterpret_cast<const WORD*>(node + 4);
  const auto* key = reinterpret_cast<const WCHAR*>(node + 6);
  const std::string keyText = Narrow(key);
  const BYTE* value = node + 6 + (wcslen(key) + 1) * 2;
  value = reinterpret_cast<const BYTE*>((reinterpret_cast<std::uintptr_t>(value) + 3) & ~std::uintptr_t{3});
  const std::string here = path.empty() ? keyText : path + "/" + keyText;
  const BYTE* children = value;
  if (keyText == "VS_VERSION_INFO" && valueLength >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* fixed = reinterpret_cast<const VS_FIXEDFILEINFO*>(value);
    char v[64];
    std::snprintf(v, sizeof v, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                  HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    a.Text("file version", v);
    std::snprintf(v, sizeof v, "%u.%u.%u.%u", HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                  HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS));
    a.Text("product version", v);
    a.Hex("file flags", fixed->dwFileFlags, 8);
    a.Hex("file OS", fixed->dwFileOS, 8);
    a.Hex("file type", fixed->dwFileType, 8);
    a.Hex("file subtype", fixed->dwFileSubtype, 8);
    children = value + valueLength;
  } else if (type == 1 && valueLength > 0) {
    a.Text(here, Narrow(std::wstring(reinterpret_cast<const WCHAR*>(value), valueLength - 1)).c_str());
    children = value + valueLength * 2;
  } else if (type == 0 && valueLength > 0) {
    std::string words;
    for (WORD i = 0; i + 1 < valueLength; i += 2) {
      char w[16];
      std::snprintf(w, sizeof w, "%s0x%04X", words.empty() ? "" : " ", *reinterpret_cast<const WORD*>(value + i));
      words += w;
    }
    a.Text(here, words.c_str());
    children = value + valueLength;
  }
  children = reinterpret_cast<const BYTE*>((reinterpret_cast<std::uintptr_t>(children) + 3) & ~std::uintptr_t{3});
  while (children < node + length) {
    const WORD childLength = *reinterpret_cast<const WORD*>(children);
    if (childLength == 0) break;
    WalkVersion(children, keyText == "VS_VERSION_INFO" ? "" : here, a);
    children += (childLength + 3) & ~3;
  }
}

int Version(const CommandContext& context) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(context.module.path().c_str(), &ignored);
  std::vector<BYTE> block(size);
  if (size == 0 || !GetFileVersionInfoW(context.module.path().c_str(), 0, size, block.data())) {
    std::fprintf(stderr, "dezariz-host: the module has no version block\n");
    return 1;
  }
  Answer a;
  WalkVersion(block.data(), "", a);
  PrintAnswer(a, context.json);
  return 0;
}

constexpr HostCommand kResourcesCommand = {
    "resources", "", "the module's resources by type and language, with counts", Resources};
constexpr HostCommand kStringsCommand = {"strings", "", "every string of the string table", Strings};
constexpr HostCommand kVersionCommand = {"version", "", "the version block, fixed and string values", Version};
DEZARIZ_HOST_COMMAND(kResourcesCommand);
DEZARIZ_HOST_COMMAND(kStringsCommand);
DEZARIZ_HOST_COMMAND(kVersionCommand);

}  // namespace
}  // namespace host
