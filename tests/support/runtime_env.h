// What the runtime suites need of their surroundings, in both flavours: the
// module's settings, the module handle a load would pass, the log file. Hosted,
// these are the stand-ins; under Wine the real registry, temporary folder and
// files, with this test program standing in for the module (it links the
// module's code and its resource script).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime_calls.h"

namespace dezariz::test {

// The key that string 1 of the module names, below HKEY_LOCAL_MACHINE.
inline constexpr wchar_t kSettingsKey[] = L"Software\\Tarvel\\Veltra 7720\\PostScript Printer Driver\\";

inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegDwordBigEndian = 5;
inline constexpr std::uint32_t kRegQword = 11;

std::vector<std::uint8_t> LittleEndian(std::uint64_t value, std::size_t bytes);

void SetSetting(const wchar_t* name, std::uint32_t type, const std::vector<std::uint8_t>& data);
inline void SetDwordSetting(const wchar_t* name, std::uint32_t value) {
  SetSetting(name, kRegDword, LittleEndian(value, 4));
}
void RemoveSetting(const wchar_t* name);

// The handle that a load of the module passes to its entry point.
platform::ModuleHandle ThisModule();
// The module's file name, as its log file is named after it.
std::wstring ModuleFileName();

std::wstring LogPath();
std::optional<std::string> ReadLog();  // nothing when the file is missing
void WriteLog(const std::string& content);
void RemoveLog();

// Keeps the log file open without sharing, as another writer would.
class HeldLog {
 public:
  HeldLog();
  HeldLog(const HeldLog&) = delete;
  HeldLog& operator=(const HeldLog&) = delete;
  ~HeldLog();

 private:
  void* handle;
};

// Whether `block`, as the heap handed it out, is still allocated in `heap`.
bool BlockIsAllocated(platform::HeapHandle heap, const void* block);

// Every suite starts with no settings and no log file, and ends detached; the
// hosted flavour also resets its stand-ins and fails on misuse they saw.
class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Attaches as a load would, with DebugLevel set to `debugLevel` (none: missing).
  void Attach(std::optional<std::uint32_t> debugLevel);
  void Detach();  // when attached

 private:
  bool attached = false;
};

// Flavour hooks of RuntimeTest: back to no settings and no log file; and the
// checks that every test ends with.
void ResetSurroundings();
void CheckSurroundings();

// The log's entries without their time stamps, checking that each line starts
// with one of the form "yyyy/mm/dd hh:mm:ss " and ends in CR LF.
::testing::AssertionResult SplitEntries(const std::string& log, std::vector<std::string>* entries);

using Entries = std::vector<std::string>;
// The entries of the log file (none when it is missing), split as above.
Entries LoggedEntries();

}  // namespace dezariz::test
