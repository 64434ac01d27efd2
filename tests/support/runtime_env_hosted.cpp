// The runtime suites' surroundings in the hosted flavour: the stand-ins.
#include "platform/hosted/runtime_stand_ins.h"
#include "tests/support/runtime_env.h"

namespace dezariz::test {

void SetSetting(const wchar_t* name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
  platform::hosted::SetRegistryValue(kSettingsKey, name, type, data);
}

void RemoveSetting(const wchar_t* name) { platform::hosted::RemoveRegistryValue(kSettingsKey, name); }

platform::ModuleHandle ThisModule() { return platform::hosted::kThisModule; }
std::wstring ModuleFileName() { return L"dezariz.dll"; }

std::wstring LogPath() { return std::wstring(platform::hosted::kDefaultTempPath) + L"dezariz.dll.log"; }
std::optional<std::string> ReadLog() { return platform::hosted::FileContent(LogPath()); }
void WriteLog(const std::string& content) { platform::hosted::SetFileContent(LogPath(), content); }
void RemoveLog() { platform::hosted::RemoveFile(LogPath()); }

HeldLog::HeldLog() : handle(new platform::hosted::HeldFile(LogPath())) {}
// The cast back to HeldFile is needed for its destructor to run; it must name the type that the
// constructor allocated.
HeldLog::~HeldLog() { delete static_cast<platform::hosted::HeldFile*>(handle); }

bool BlockIsAllocated(platform::HeapHandle heap, const void* block) {
  return platform::hosted::IsLiveBlock(heap, block);
}

void ResetSurroundings() { platform::hosted::ResetRuntime(); }

// Must run before ResetSurroundings, which would otherwise wipe the state examined here. Misuse is
// compared with an empty list rather than tested for emptiness, so that a failure prints the
// recorded messages.
void CheckSurroundings() {
  EXPECT_EQ(platform::hosted::Misuse(), std::vector<std::string>{});
  EXPECT_EQ(platform::hosted::OpenRegistryKeys(), 0u) << "a registry key was left open";
  EXPECT_EQ(platform::hosted::OpenFiles(), 0u) << "a file was left open";
}

}  // namespace dezariz::test
