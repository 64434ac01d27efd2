// resources, strings, version: what the module carries, read through the
// loader's resource functions as the host reads it.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/json.h"
#include "host/resource_walk.h"
#include "host/text.h"

namespace host {
namespace {

// Backs the resources, strings and version commands, plus the program's own version report, by
// reading what a loaded module carries. The three command handlers first go through NoArguments,
// which rejects stray arguments, then gather their data and print it as JSON or as aligned text.
// Resources and Strings both work from ResourceInventory. Version and PrintProgramVersion share
// ReadVersionBlock, which reads the version block through the module's path, and BuildIdentifier,
// which reads the debug record from the image mapped in memory. WalkVersion fills one VersionBlock
// recursively, so both output forms come from a single pass.
bool NoArguments(const char* command, const CommandContext& context) {
  std::string error;
  std::vector<std::wstring> none;
  if (ParseArguments(command, context.args, {}, 0, &none, &error)) return true;
  BadInput(error);
  return false;
}

int Resources(const CommandContext& context) {
  if (!NoArguments("resources", context)) return kExitBadInput;
  const std::vector<ResourceEntry> entries = ResourceInventory(context.module.handle());
  struct Group {
    std::uintptr_t typeId = 0;
    std::vector<std::string> names;
  };
  // The ordered map sorts the output by type text, then by language. One type in two languages
  // therefore gives two groups, each with its own count.
  std::map<std::pair<std::string, WORD>, Group> groups;
  for (const ResourceEntry& e : entries) {
    Group& g = groups[{e.type, e.language}];
    g.typeId = e.typeId;
    g.names.push_back(e.name);
  }
  if (context.json) {
    Json list = Json::array();
    for (const auto& [key, group] : groups) {
      Json ids = Json::array(), names = Json::array();
      for (const std::string& n : group.names) {
        // Names made only of digits become JSON numbers under ids; the rest, an empty name
        // included, stay strings under names. So "101" is stored as 101, while "LOGO1" is stored
        // as text.
        if (!n.empty() && n.find_first_not_of("0123456789") == std::string::npos)
          ids.push_back(std::stoul(n));
        else
          names.push_back(n);
      }
      list.push_back({{"type", key.first},
                      {"type_id", group.typeId != 0 ? Json(group.typeId) : Json(nullptr)},
                      {"language", key.second},
                      {"count", group.names.size()},
                      {"ids", ids},
                      {"names", names}});
    }
    PrintJson({{"groups", list}, {"total", entries.size()}});
    return kExitOk;
  }
  std::printf("%-14s %-9s %6s  %s\n", "type", "language", "count", "identifiers");
  for (const auto& [key, group] : groups) {
    // A group exists only because an entry was pushed into it, so front and back are always valid
    // here.
    std::string shown = group.names.front();
    // One name is shown alone, two as "1, 2", and three or more as first and last only, such as "1
    // ... 9". The count column tells how many lie between.
    if (group.names.size() > 1) shown += (group.names.size() > 2 ? " ... " : ", ") + group.names.back();
    std::printf("%-14s %-9u %6zu  %s\n", key.first.c_str(), key.second, group.names.size(), shown.c_str());
  }
  std::printf("%-14s %-9s %6zu\n", "total", "", entries.size());
  return kExitOk;
}

// A string table block holds sixteen counted UTF-16 strings.
int Strings(const CommandContext& context) {
  if (!NoArguments("strings", context)) return kExitBadInput;
  HMODULE module = context.module.handle();
  std::vector<std::pair<unsigned, std::wstring>> strings;
  for (const ResourceEntry& e : ResourceInventory(module)) {
    if (e.typeId != reinterpret_cast<std::uintptr_t>(RT_STRING)) continue;
    // A string table resource is named by its block number, not by a string identifier. The number
    // is needed both to find the block and to work out the identifiers in it.
    const unsigned block = std::stoul(e.name);
    // The language is passed explicitly because the same block number can exist once per language,
    // and each inventory entry must read its own copy.
    HRSRC found = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(block), e.language);
    const auto* p = static_cast<const WCHAR*>(LockResource(LoadResource(module, found)));
    if (p == nullptr) continue;
    // All sixteen slots must be stepped through even when empty, since a slot's position gives its
    // identifier and an empty slot still occupies its count word.
    for (unsigned i = 0; i < 16; ++i) {
      const unsigned length = *p++;
      // Blocks are numbered from 1, so block 7 holds identifiers 96 to 111, and its slot 3 is 99.
      // The text has no terminator in the resource, hence the explicit length.
      if (length != 0) strings.push_back({(block - 1) * 16 + i, std::wstring(p, length)});
      p += length;
    }
  }
  if (context.json) {
    Json list = Json::array();
    for (const auto& [id, text] : strings) list.push_back({{"id", id}, {"text", Utf8(text)}});
    PrintJson({{"strings", list}, {"count", strings.size()}});
    return kExitOk;
  }
  for (const auto& [id, text] : strings) std::printf("%5u  %s\n", id, InlineJson(Utf8(text)).c_str());
  std::printf("%zu strings\n", strings.size());
  return kExitOk;
}

// Filled by WalkVersion as it descends. The JSON members keep raw values for --json, while lines
// holds label and value pairs in the order the nodes are met, ready for printing.
struct VersionBlock {
  Json fixed = Json::object();
  Json strings = Json::array();                            // {block, name, value}
  Json translations = Json::array();                       // [language, code page]
  std::vector<std::pair<std::string, std::string>> lines;  // the text output
};

// Walks the version block: each node is length, value length, type, key, value, children.
void WalkVersion(const BYTE* node, const std::string& path, VersionBlock& out) {
  // Copies the two bytes out instead of casting the pointer, so the read does not depend on
  // alignment.
  const auto word = [](const BYTE* at) {
    WORD w;
    std::memcpy(&w, at, sizeof w);
    return w;
  };
  const WORD length = word(node);
  const WORD valueLength = word(node + 2);
  const WORD type = word(node + 4);
  const auto* key = reinterpret_cast<const WCHAR*>(node + 6);
  const std::string keyText = Utf8(key);
  // The key starts after three header words and ends with a zero character, which the + 1 skips.
  const BYTE* value = node + 6 + (wcslen(key) + 1) * 2;
  // Values start on a four-byte boundary. For VS_VERSION_INFO the header and key take 6 + 32 = 38
  // bytes, so the value begins at offset 40. Rounding the address gives the same result as
  // rounding the offset because the block itself starts aligned.
  value = reinterpret_cast<const BYTE*>((reinterpret_cast<std::uintptr_t>(value) + 3) & ~std::uintptr_t{3});
  const std::string here = path.empty() ? keyText : path + "/" + keyText;
  const BYTE* children = value;
  if (keyText == "VS_VERSION_INFO" && valueLength >= sizeof(VS_FIXEDFILEINFO)) {
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    const auto dotted = [](DWORD ms, DWORD ls) {
      return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." + std::to_string(HIWORD(ls)) + "." +
             std::to_string(LOWORD(ls));
    };
    const auto hex = [](DWORD v) {
      char text[16];
      std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(v));
      return std::string(text);
    };
    out.fixed = {{"file_version", dotted(fixed.dwFileVersionMS, fixed.dwFileVersionLS)},
                 {"product_version", dotted(fixed.dwProductVersionMS, fixed.dwProductVersionLS)},
                 {"file_flags", fixed.dwFileFlags},
                 {"file_os", fixed.dwFileOS},
                 {"file_type", fixed.dwFileType},
                 {"file_subtype", fixed.dwFileSubtype}};
    out.lines.push_back({"file version", InlineJson(out.fixed["file_version"])});
    out.lines.push_back({"product version", InlineJson(out.fixed["product_version"])});
    out.lines.push_back({"file flags", hex(fixed.dwFileFlags)});
    out.lines.push_back({"file OS", hex(fixed.dwFileOS)});
    out.lines.push_back({"file type", hex(fixed.dwFileType)});
    out.lines.push_back({"file subtype", hex(fixed.dwFileSubtype)});
    children = value + valueLength;
  } else if (type == 1 && valueLength > 0) {
    // For text nodes the value length counts characters, terminator included. That is why one is
    // taken off here and why the step to the children below doubles it, unlike in the binary
    // branches.
    const std::string text = Utf8(std::wstring(reinterpret_cast<const WCHAR*>(value), valueLength - 1));
    // The path of a string is its parents' keys, so "StringFileInfo/040904B0" is cut after the
    // first slash to "040904B0". With no slash, npos + 1 wraps to 0 and the whole path is kept.
    out.strings.push_back({{"block", path.substr(path.find('/') + 1)}, {"name", keyText}, {"value", text}});
    out.lines.push_back({here, InlineJson(text)});
    children = value + valueLength * 2;
  } else if (type == 0 && valueLength > 0) {
    std::string words;
    // Each translation is two words, four bytes. The bound admits only complete pairs: a value of
    // 8 bytes gives two, and a trailing 1 to 3 bytes are ignored.
    for (WORD i = 0; i + 3 < valueLength; i += 4) {
      out.translations.push_back({word(value + i), word(value + i + 2)});
      char w[32];
      std::snprintf(w, sizeof w, "%s0x%04X 0x%04X", words.empty() ? "" : " ", word(value + i), word(value + i + 2));
      words += w;
    }
    out.lines.push_back({here, words});
    children = value + valueLength;
  }
  // Children are aligned like values. A node that has no value arrives here with children still at
  // the value position.
  children = reinterpret_cast<const BYTE*>((reinterpret_cast<std::uintptr_t>(children) + 3) & ~std::uintptr_t{3});
  while (children < node + length) {
    const WORD childLength = word(children);
    // A zero length would leave the pointer where it is and loop forever, so it ends the list.
    if (childLength == 0) break;
    // The root's key is left out of the path, so labels begin at its children, for example
    // "StringFileInfo/040904B0/CompanyName".
    WalkVersion(children, keyText == "VS_VERSION_INFO" ? "" : here, out);
    // A node's length leaves out the padding before its next sibling: a child of 37 bytes is
    // followed by one 40 bytes on.
    children += (childLength + 3) & ~3;
  }
}

// Asks for the size, reads the whole block into a local buffer and walks it. The buffer dies on
// return, so WalkVersion must store copies and never pointers into it. On failure out is left
// untouched.
bool ReadVersionBlock(const std::wstring& path, VersionBlock* out) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  std::vector<BYTE> block(size);
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return false;
  WalkVersion(block.data(), "", *out);
  return true;
}

}  // namespace

// The loaded image's CodeView record ("RSDS", 16 signature bytes, the age),
// written as objdump -p shows it: the bytes in hex, then the age. Empty when
// the image has none.
std::string BuildIdentifier(HMODULE module) {
  // A module handle is the address the image is mapped at, so relative virtual addresses can be
  // added to it directly.
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DEBUG];
  const auto* entries = reinterpret_cast<const IMAGE_DEBUG_DIRECTORY*>(base + directory.VirtualAddress);
  // A zero address means the image has no debug directory, and the loop then never touches
  // entries.
  for (DWORD i = 0; directory.VirtualAddress != 0 && i < directory.Size / sizeof *entries; ++i) {
    const IMAGE_DEBUG_DIRECTORY& entry = entries[i];
    // The 24 bytes are the least a usable record needs: 4 for the tag, 16 for the signature and 4
    // for the age. A zero address means the record is not mapped into memory.
    if (entry.Type != IMAGE_DEBUG_TYPE_CODEVIEW || entry.SizeOfData < 24 || entry.AddressOfRawData == 0) continue;
    const BYTE* record = base + entry.AddressOfRawData;
    if (std::memcmp(record, "RSDS", 4) != 0) continue;
    std::string id;
    // The bytes are written in stored order, without the field swapping of the usual GUID text
    // form.
    for (int b = 0; b < 16; ++b) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", record[4 + b]);
      id += hex;
    }
    DWORD age;
    std::memcpy(&age, record + 20, sizeof age);
    return id + " age " + std::to_string(age);
  }
  return "";
}

namespace {

int Version(const CommandContext& context) {
  if (!NoArguments("version", context)) return kExitBadInput;
  VersionBlock out;
  if (!ReadVersionBlock(context.module.path(), &out))
    return FailedWith("version: the module's version block cannot be read", GetLastError());
  const std::string buildId = BuildIdentifier(context.module.handle());
  if (context.json) {
    // The fixed fields become top-level keys, and the strings, translations and build identifier
    // are added beside them.
    Json all = out.fixed;
    all["string_values"] = out.strings;
    all["translations"] = out.translations;
    all["build_id"] = buildId.empty() ? Json(nullptr) : Json(buildId);
    PrintJson(all);
    return kExitOk;
  }
  out.lines.push_back({"build id", buildId.empty() ? "none" : buildId});
  // The build id line is appended before measuring, so its label counts towards the column width
  // too.
  std::size_t width = 0;
  for (const auto& [label, value] : out.lines) width = std::max(width, label.size());
  for (const auto& [label, value] : out.lines)
    std::printf("%-*s  %s\n", static_cast<int>(width), label.c_str(), value.c_str());
  return kExitOk;
}

}  // namespace

int PrintProgramVersion(const LoadedModule& module, const std::wstring& modulePath, bool json) {
  // In JSON the program's own part is printed whatever becomes of the module's.
  Json out = {{"program", "dezariz-host"}, {"version", DEZARIZ_VERSION_STRING}, {"module", nullptr},
              {"file_version", nullptr},   {"product_version", nullptr},        {"build_id", nullptr}};
  if (!json) std::printf("dezariz-host %s\n", DEZARIZ_VERSION_STRING);
  // The argument is evaluated before the body runs, so the failure is reported first and the JSON,
  // with whatever was filled in so far, is printed after it. Fields not reached stay null.
  const auto fail = [&](int code) {
    if (json) PrintJson(out);
    std::fflush(stdout);
    return code;
  };
  if (!module.loaded()) {
    if (module.exportMissing()) return fail(Failed(Utf8(modulePath) + " has no " OUPM_EXPORT_NAME " export"));
    return fail(FailedWith("cannot load module " + Utf8(modulePath), module.error(), Utf8(modulePath)));
  }
  // Set before the version block is read, so a failure there still names the module that was
  // loaded.
  out["module"] = Utf8(module.path());
  VersionBlock block;
  if (!ReadVersionBlock(module.path(), &block))
    return fail(FailedWith("the module's version block cannot be read", GetLastError()));
  const std::string buildId = BuildIdentifier(module.handle());
  if (json) {
    out["file_version"] = block.fixed["file_version"];
    out["product_version"] = block.fixed["product_version"];
    out["build_id"] = buildId.empty() ? Json(nullptr) : Json(buildId);
    PrintJson(out);
    return kExitOk;
  }
  std::printf("module %s: version block file version %s, product version %s; build id %s\n",
              Utf8(module.path()).c_str(), block.fixed["file_version"].get<std::string>().c_str(),
              block.fixed["product_version"].get<std::string>().c_str(), buildId.empty() ? "none" : buildId.c_str());
  return kExitOk;
}

namespace {

// In these tables the fields run: name, argument synopsis, summary, help text, example command
// line, handler.
constexpr HostCommand kResourcesCommand = {
    "resources",          "",          "the module's resources by type and language, with counts",
    "  (no arguments)\n", "resources", Resources};
constexpr HostCommand kStringsCommand = {"strings", "",     "every string of the string table", "  (no arguments)\n",
                                         "strings", Strings};
constexpr HostCommand kVersionCommand = {
    "version", "", "the version block, fixed and string values", "  (no arguments)\n", "version", Version};
DEZARIZ_HOST_COMMAND(kResourcesCommand);
DEZARIZ_HOST_COMMAND(kStringsCommand);
DEZARIZ_HOST_COMMAND(kVersionCommand);

}  // namespace
}  // namespace host
