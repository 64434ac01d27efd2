// The module's settings: string 1 names their key, and only a REG_DWORD of
// exactly four bytes counts. Runs on the stand-ins and on Wine's registry.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "common/module_state.h"
#include "common/registry_settings.h"
#include "platform/runtime_calls.h"
#include "tests/support/runtime_env.h"

namespace dezariz::test {
namespace {

using SettingsTest = RuntimeTest;

TEST_F(SettingsTest, StringOneOfTheModuleIsTheSettingsKey) {
  wchar_t text[260];
  // LoadStringW returns the length without the terminator, so the key has 54 characters, which the
  // 260-character buffer holds with room to spare.
  ASSERT_EQ(platform::LoadStringW(ThisModule(), 1, text, 260), 54);
  EXPECT_EQ(std::wstring(text), kSettingsKey);

  // A short buffer gets the start of the text, terminated.
  wchar_t shortText[9] = {};
  // Nine characters of room hold eight of text and the NUL, so the call returns 8 and not the full
  // 54.
  ASSERT_EQ(platform::LoadStringW(ThisModule(), 1, shortText, 9), 8);
  EXPECT_EQ(std::wstring(shortText), L"Software");
}

TEST_F(SettingsTest, OnlyAFourByteDwordCounts) {
  struct Case {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"REG_DWORD", kRegDword, LittleEndian(0x12345678, 4), 0x12345678},
      {"REG_DWORD 0", kRegDword, LittleEndian(0, 4), 0},
      {"REG_DWORD all bits", kRegDword, LittleEndian(0xFFFFFFFF, 4), 0xFFFFFFFF},
      {"REG_DWORD of 8 bytes", kRegDword, LittleEndian(3, 8), 0},
      {"REG_DWORD of 2 bytes", kRegDword, LittleEndian(3, 2), 0},
      {"REG_DWORD of 0 bytes", kRegDword, {}, 0},
      {"REG_QWORD", kRegQword, LittleEndian(3, 8), 0},
      {"REG_BINARY of 4 bytes", kRegBinary, LittleEndian(3, 4), 0},
      {"REG_DWORD_BIG_ENDIAN", kRegDwordBigEndian, {0, 0, 0, 3}, 0},
      {"REG_SZ \"3\"", kRegSz, {'3', 0, 0, 0}, 0},
  };
  Attach(std::nullopt);
  // The cases share one value name, so each write replaces the type and data of the one before. A
  // refused value reads as 0, just like a missing one, so callers cannot tell either from a stored
  // 0.
  for (const Case& c : cases) {
    SetSetting(L"Probe", c.type, c.data);
    EXPECT_EQ(RegistrySettings::ReadDword(L"Probe"), c.expected) << c.name;
  }
  RemoveSetting(L"Probe");
  EXPECT_EQ(RegistrySettings::ReadDword(L"Probe"), 0u) << "missing value";
}

TEST_F(SettingsTest, ValuesAreReadAgainOnEveryCall) {
  Attach(std::nullopt);
  SetDwordSetting(L"Probe", 7);
  EXPECT_EQ(RegistrySettings::ReadDword(L"Probe"), 7u);
  // No Attach comes between the writes, so a value cached at attach or at the first read would
  // still give 7 below.
  SetDwordSetting(L"Probe", 8);
  EXPECT_EQ(RegistrySettings::ReadDword(L"Probe"), 8u);
}

TEST_F(SettingsTest, DebugLevelBecomesTheLogThresholdOnlyFromOneToFive) {
  struct Case {
    std::optional<std::uint32_t> debugLevel;
    std::int32_t expected;
  };
  // Read as signed numbers, 0x80000001 and 0xFFFFFFFF are negative, so a check for at most 5 alone
  // would let them through.
  const Case cases[] = {
      {std::nullopt, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 0}, {0x80000001, 0}, {0xFFFFFFFF, 0},
  };
  for (const Case& c : cases) {
    // The case 6 follows 5 and expects 0, so the level of an earlier attach must not survive.
    Attach(c.debugLevel);
    EXPECT_EQ(moduleState.logLevel, c.expected) << (c.debugLevel ? std::to_string(*c.debugLevel) : "missing");
  }
}

TEST_F(SettingsTest, AttachKeepsTheModuleFileNameWithItsExtension) {
  Attach(std::nullopt);
  EXPECT_EQ(std::wstring(moduleState.moduleFileName), ModuleFileName());
  EXPECT_NE(moduleState.heap, nullptr);
}

}  // namespace
}  // namespace dezariz::test
