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
  // Free comes before the lookup, which takes no reference itself, so a handle found afterwards
  // means something else still holds the module.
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
  // For C:\bin\t.exe the last backslash is at 6, so 7 characters remain: C:\bin\.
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
    // An unset variable gives 0; a value too long for the buffer gives the size needed, which also
    // reads as 0.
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
  // Copied last, so the two pointers set above count as the host's bytes, not as changes.
  std::memcpy(host, bytes, sizeof bytes);
}

// Offsets count from the start of the result, past the 16 guard bytes: Changed(0, 4) compares
// bytes 16 to 19.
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

}  // namespace dezariz::test
