#include "tests/autoconfig/wine_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace dezariz::test {

FreshModule::FreshModule() {
  const std::wstring path = ModulePath();
  if (GetModuleHandleW(path.c_str()) != nullptr) {
    ADD_FAILURE() << "dezariz.dll is already loaded; its latched path would carry over";
    return;
  }
  if (!module.Load(path))
    ADD_FAILURE() << "cannot reach dezariz.dll's OupmFunction: error " << module.error() << " ("
                  << client::SystemMessage(module.error()) << ")";
}

FreshModule::~FreshModule() {
  if (!module.loaded()) return;
  module.Free();
  if (GetModuleHandleW(ModulePath().c_str()) != nullptr)
    ADD_FAILURE() << "dezariz.dll stayed loaded after its last FreeLibrary";
}

std::intptr_t FreshModule::Call(std::int32_t request, std::uint32_t model, const void* in, void* out) const {
  if (!module.loaded()) return 0;
  return module.Call(request, model, in, out);
}

std::string ProgramFolder() {
  char self[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path(self, n);
  return path.substr(0, path.find_last_of('\\') + 1);
}

std::string StandInLibraryPath() { return ProgramFolder() + "qdpscssx.dll"; }
std::string StandInWithoutStringPath() { return ProgramFolder() + "option-library-no-string\\qdpscssx.dll"; }

void ResetStandInCounts() {
  SetEnvironmentVariableA("QDPSCSSX_STANDIN_LOADS", nullptr);
  SetEnvironmentVariableA("QDPSCSSX_STANDIN_FREES", nullptr);
}

StandInCounts ReadStandInCounts() {
  const auto read = [](const char* name) {
    char text[32] = {};
    const DWORD n = GetEnvironmentVariableA(name, text, sizeof text);
    return n > 0 && n < sizeof text ? std::atoi(text) : 0;
  };
  return {read("QDPSCSSX_STANDIN_LOADS"), read("QDPSCSSX_STANDIN_FREES")};
}

DescriptionFile::DescriptionFile(const std::string& text) {
  char folder[MAX_PATH] = {};
  char name[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "dzd", 0, name);
  path = name;
  FILE* file = std::fopen(name, "w");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot write " << path;
    return;
  }
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

DescriptionFile::~DescriptionFile() { DeleteFileA(path.c_str()); }

HostRecord::HostRecord(void* printer) {
  std::memset(bytes, kHostByte, sizeof bytes);
  result()->pairs = pairs;
  result()->printerHandle = printer;
  std::memcpy(host, bytes, sizeof bytes);
}

bool HostRecord::Changed(std::size_t from, std::size_t to) const {
  for (std::size_t i = from; i < to; ++i)
    if (bytes[16 + i] != host[16 + i]) return true;
  return false;
}

bool HostRecord::GuardsIntact() const {
  for (std::size_t i = 0; i < 16; ++i)
    if (bytes[i] != kHostByte || bytes[16 + sizeof(AutoConfigResult) + i] != kHostByte) return false;
  return true;
}

const std::map<std::string, std::string> kWellBehaved = {
    {"_KTZADC_NetworkAddress", "literal 192.0.2.41"},
    {"_KTZADC_CommunityName", "literal public"},
    {"_KTZADC_SNMPVersion", "value 2"},
    {"DuplexModule", "value 1"},
    {"NumberOfInputTray", "value 3"},
    {"MemorySizeInMByte", "value 512"},
    {"HardDisk", "value 0"},
    {"RamDisk", "value 1"},
};

const Pairs kAllFitted = {{"QDDuplexOption", "True"},
                          {"QDPaperTrayConfiguration", "1TrayModule"},
                          {"InstalledMemory", "512Meg"},
                          {"QDHardDisk", "True"}};

std::string Description(const std::map<std::string, std::string>& changes, bool onlyChanges) {
  std::map<std::string, std::string> lines = onlyChanges ? std::map<std::string, std::string>{} : kWellBehaved;
  for (const auto& [name, directives] : changes) lines[name] = directives;
  std::string text;
  for (const auto& [name, directives] : lines) text += name + " = " + directives + "\n";
  return text;
}

namespace {
template <typename Function>
Function Export(HMODULE module, const char* name) {
  return module != nullptr ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                           : nullptr;
}
}  // namespace

HostileLibrary::HostileLibrary()
    : module(LoadLibraryA(Path().c_str())),
      calls(Export<decltype(calls)>(module, "HostileCalls")),
      reset(Export<decltype(reset)>(module, "HostileReset")),
      overlap(Export<decltype(overlap)>(module, "HostileOverlap")),
      inner(Export<decltype(inner)>(module, "HostileInner")) {}

HostileLibrary::~HostileLibrary() {
  if (module != nullptr) FreeLibrary(module);
}

std::string HostileLibrary::Path() { return ProgramFolder() + "option-library-hostile\\qdpscssx.dll"; }

std::vector<HostileCall> HostileLibrary::Calls() const {
  int count = 0;
  const HostileCall* first = calls(&count);
  return {first, first + count};
}

}  // namespace dezariz::test
