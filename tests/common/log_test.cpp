// The diagnostic log as written to its file: entry layout, threshold, cuts and
// line ends, creating and appending, and a file held elsewhere. Runs on the
// stand-ins and on Wine's files in the real temporary folder.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/diagnostic_log.h"
#include "tests/support/runtime_env.h"

namespace dezariz::test {
namespace {

using LogTest = RuntimeTest;

// The text after the time stamp, CR LF included, for one entry alone.
std::string OneLine(const std::optional<std::string>& log) {
  constexpr std::size_t kStamp = 20;
  if (!log || log->size() < kStamp) return "<no entry>";
  return log->substr(kStamp);
}

TEST_F(LogTest, EntryLayout) {
  struct Case {
    std::int32_t level;
    const char* sourceFile;
    std::int32_t line;
    const char* tag;
    const char* format;  // gets the arguments 42 and "str"
    std::string expected;
  };
  const Case cases[] = {
      {1, "C:\\build\\src\\common\\memory.cpp", 562, "", "Invalid MemBlock, addr = %08x.\n",
       "DAVU[INFO]: memory.cpp(562): Invalid MemBlock, addr = 0000002a.\r\n"},
      {2, "module.cpp", 7, "net", "code %d of %s", "DAVU[NOTICE]: module.cpp(7): net: code 42 of str\r\n"},
      {3, "common/memory.cpp", -1, nullptr, "m", "DAVU[WARN]: common/memory.cpp(-1): m\r\n"},
      {4, nullptr, 99, "tag", "m", "DAVU[ERROR]: tag: m\r\n"},
      {5, "", 99, "", "m", "DAVU[ASSERT]: m\r\n"},
      {1, "C:\\folder\\", 3, nullptr, "m", "DAVU[INFO]: (3): m\r\n"},
      {1, nullptr, 0, nullptr, "", "DAVU[INFO]: \r\n"},
      // Line feeds: the last one gives way to CR LF, the others stay.
      {1, nullptr, 0, nullptr, "two\nlines", "DAVU[INFO]: two\nlines\r\n"},
      {1, nullptr, 0, nullptr, "ends\n", "DAVU[INFO]: ends\r\n"},
      {1, nullptr, 0, nullptr, "ends\n\n", "DAVU[INFO]: ends\n\r\n"},
      {1, nullptr, 0, nullptr, "\n", "DAVU[INFO]: \r\n"},
      // 8-bit text goes out as it is.
      {1, nullptr, 0, "gr\xE0", "caff\xE8 %d%%", "DAVU[INFO]: gr\xE0: caff\xE8 42%\r\n"},
  };
  Attach(1);
  for (const Case& c : cases) {
    RemoveLog();
    EXPECT_EQ(LogPrint(c.level, c.sourceFile, c.line, c.tag, c.format, 42, "str"), 0);
    EXPECT_EQ(OneLine(ReadLog()), c.expected) << c.format;
  }
}

TEST_F(LogTest, ThresholdAdmitsItsLevelAndThoseAbove) {
  struct Case {
    std::optional<std::uint32_t> debugLevel;
    Entries expected;
  };
  const Case cases[] = {
      {std::nullopt, {}},
      {1, {"DAVU[INFO]: 1", "DAVU[NOTICE]: 2", "DAVU[WARN]: 3", "DAVU[ERROR]: 4", "DAVU[ASSERT]: 5"}},
      {3, {"DAVU[WARN]: 3", "DAVU[ERROR]: 4", "DAVU[ASSERT]: 5"}},
      {5, {"DAVU[ASSERT]: 5"}},
  };
  for (const Case& c : cases) {
    Attach(c.debugLevel);
    RemoveLog();
    // Level 6 has no name and is never written; a negative level is below every threshold.
    for (std::int32_t level : {-1, 0, 1, 2, 3, 4, 5, 6})
      EXPECT_EQ(LogPrint(level, nullptr, 0, nullptr, "%d", level), 0);
    EXPECT_EQ(LoggedEntries(), c.expected) << "threshold " << (c.debugLevel ? *c.debugLevel : 0);
    if (c.expected.empty()) {
      EXPECT_FALSE(ReadLog()) << "an idle log creates no file";
    }
  }
}

TEST_F(LogTest, NullFormatIsRefusedWhetherOrNotTheLogIsOn) {
  const char* volatile noFormat = nullptr;  // not a constant the compiler checks
  for (std::optional<std::uint32_t> debugLevel : {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{1}}) {
    Attach(debugLevel);
    EXPECT_EQ(LogPrint(5, "a.cpp", 1, "t", noFormat, 0), -1);
  }
  EXPECT_FALSE(ReadLog());
}

TEST_F(LogTest, EntryTextIsCutAt255Characters) {
  const std::string header = "DAVU[INFO]: ";  // 12 characters; 243 remain for the message
  const std::string longTag(300, 't');
  struct Case {
    const char* name;
    const char* tag;
    std::string message;
    std::string expected;  // without CR LF
  };
  const Case cases[] = {
      {"exactly full", nullptr, std::string(243, 'm'), header + std::string(243, 'm')},
      {"long message", nullptr, std::string(300, 'm'), header + std::string(243, 'm')},
      {"line feed beyond the cut", nullptr, std::string(243, 'm') + "\n", header + std::string(243, 'm')},
      {"line feed as the last kept character", nullptr, std::string(242, 'm') + "\n", header + std::string(242, 'm')},
      {"long tag leaves no room", longTag.c_str(), "m", header + std::string(243, 't')},
  };
  Attach(1);
  for (const Case& c : cases) {
    RemoveLog();
    LogPrint(1, nullptr, 0, c.tag, "%s", c.message.c_str());
    EXPECT_EQ(LoggedEntries(), Entries{c.expected}) << c.name;
  }
}

TEST_F(LogTest, EntriesAreAppendedToTheFileOrCreateIt) {
  Attach(1);
  LogPrint(1, nullptr, 0, nullptr, "first");
  LogPrint(2, nullptr, 0, nullptr, "second");
  EXPECT_EQ(LoggedEntries(), (Entries{"DAVU[INFO]: first", "DAVU[NOTICE]: second"}));

  WriteLog("left by an earlier run\r\n");
  LogPrint(1, nullptr, 0, nullptr, "third");
  const std::optional<std::string> log = ReadLog();
  ASSERT_TRUE(log);
  const std::string kept = "left by an earlier run\r\n";
  ASSERT_EQ(log->substr(0, kept.size()), kept);
  EXPECT_EQ(OneLine(log->substr(kept.size())), "DAVU[INFO]: third\r\n");
}

TEST_F(LogTest, AnEntryThatFindsTheFileHeldIsLost) {
  Attach(1);
  LogPrint(1, nullptr, 0, nullptr, "before");
  {
    HeldLog other;
    EXPECT_EQ(LogPrint(1, nullptr, 0, nullptr, "while held"), 0);
  }
  LogPrint(1, nullptr, 0, nullptr, "after");
  EXPECT_EQ(LoggedEntries(), (Entries{"DAVU[INFO]: before", "DAVU[INFO]: after"}));
}

}  // namespace
}  // namespace dezariz::test
