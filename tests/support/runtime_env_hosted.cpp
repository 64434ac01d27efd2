// The runtime suites' surroundings in the hosted flavour: the stand-ins.
#include "platform/hosted/runtime_stand_ins.h"
#include "tests/support/runtime_env.h"

namespace dezariz::test {

void SetSetting(const wchar_t* name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
  hosted::SetRegistryValue(kSettingsKey, name, type, data);
}

void RemoveSetting(const wchar_t* name) { hosted::RemoveRegistryValue(kSettingsKey, name); }

platform::ModuleHandle ThisModule() { return hosted::kThisModule; }
std::wstring ModuleFileName() { return L"dezariz.dll"; }

std::wstring LogPath() { return std::wstring(hosted::kDefaultTempPath) + L"dezariz.dll.log"; }
std::optional<std::string> ReadLog() { return hosted::FileContent(LogPath()); }
void WriteLog(const std::string& content) { hosted::SetFileContent(LogPath(), content); }
void RemoveLog() { hosted::RemoveFile(LogPath()); }

HeldLog::HeldLog() : handle_(new hosted::HeldFile(LogPath())) {}
HeldLog::~HeldLog() { delete static_cast<hosted::HeldFile*>(handle_); }

bool BlockIsAllocated(platform::HeapHandle heap, const void* block) { return hosted::IsLiveBlock(heap, block); }

void ResetSurroundings() { hosted::ResetRuntime(); }

void CheckSurroundings() {
  EXPECT_EQ(hosted::Misuse(), std::vector<std::string>{});
  EXPECT_EQ(hosted::OpenRegistryKeys(), 0u) << "a registry key was left open";
  EXPECT_EQ(hosted::OpenFiles(), 0u) << "a file was left open";
}

}  // namespace dezariz::test
