// What only the stand-ins show of the log: the time stamp byte for byte, the
// calls an entry makes, and the entries dropped for want of a folder, a path
// that fits, a file that opens or a write that succeeds.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/diagnostic_log.h"
#include "platform/hosted/runtime_stand_ins.h"
#include "tests/support/runtime_env.h"

namespace dezariz::test {
namespace {

using Journal = std::vector<std::string>;

class HostedLogTest : public RuntimeTest {
 protected:
  // A failed attempt counts too, since the call is looked for in the journal, not its result. The
  // journal runs on from earlier calls, so a test clears it before the LogPrint it asks about.
  bool Opened() const {
    const Journal& calls = platform::hosted::Journal();
    return std::any_of(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("CreateFileW", 0) == 0; });
  }
};

TEST_F(HostedLogTest, TimeStampIsTheLocalTime) {
  struct Case {
    platform::LocalTime time;
    std::string expected;
  };
  // The third and the last field of LocalTime do not reach the stamp: 6 and 417 are missing from
  // "2026/03/07 09:05:02 ". The year is padded to four digits, so 987 gives 0987.
  const Case cases[] = {
      {{2026, 3, 6, 7, 9, 5, 2, 417}, "2026/03/07 09:05:02 "},
      {{1999, 12, 5, 31, 23, 59, 59, 999}, "1999/12/31 23:59:59 "},
      {{987, 1, 0, 2, 0, 0, 0, 0}, "0987/01/02 00:00:00 "},
  };
  Attach(1);
  for (const Case& c : cases) {
    // ReadLog returns the whole file, so the entry of the case before has to go first.
    RemoveLog();
    platform::hosted::SetLocalTime(c.time);
    LogPrint(1, "C:\\src\\common\\memory.cpp", 562, "", "Invalid MemBlock, addr = %08x.\n", 0x0012abcdu);
    EXPECT_EQ(ReadLog(), c.expected + "DAVU[INFO]: memory.cpp(562): Invalid MemBlock, addr = 0012abcd.\r\n");
  }
}

TEST_F(HostedLogTest, AnEntryOpensWritesAndClosesTheFile) {
  Attach(1);
  platform::hosted::Journal().clear();
  LogPrint(1, nullptr, 0, "tag", "hello\n");
  // The 20 bytes are the time stamp with its trailing space, the last 2 are CR LF. OPEN_ALWAYS
  // keeps what a file already holds, so the move to FILE_END has to come before the first write,
  // or the entry would overwrite the oldest text.
  EXPECT_EQ(platform::hosted::Journal(),
            (Journal{
                "GetLocalTime",
                "GetTempPathW(259)",
                "CreateFileW(C:\\Users\\Tester\\AppData\\Local\\Temp\\dezariz.dll.log, 0x40000000, 0x0, null, "
                "OPEN_ALWAYS, 0x80, null)",
                "SetFilePointer(0, FILE_END)",
                "WriteFile(20)",
                "WriteFile(22)",  // "DAVU[INFO]: tag: hello" without its line feed
                "WriteFile(2)",
                "CloseHandle",
            }));
}

TEST_F(HostedLogTest, LogPathIsTheTempFolderTheModuleFileNameAndDotLog) {
  // The path buffer holds 263 characters; the folder is asked for with room for 259.
  struct Case {
    const char* name;
    std::wstring folder;
    std::wstring modulePath;
    bool written;
  };
  const std::wstring module = L"C:\\drv\\dezariz.dll";  // 11 characters of name
  // The name and ".log" add 15 characters. A folder of 3 + 244 + 1 = 248 makes 263, which fits,
  // and one more t makes 264. A folder of 258 still fits the request for 259 with its NUL but
  // gives a path of 273; a folder of 259 already fails the request. The long module name gives 8 +
  // 254 + 4 = 266.
  const Case cases[] = {
      {"short folder", L"C:\\Temp\\", module, true},
      {"path of 263 characters", L"C:\\" + std::wstring(244, L't') + L"\\", module, true},
      {"path of 264 characters", L"C:\\" + std::wstring(245, L't') + L"\\", module, false},
      {"folder of 258 characters", L"C:\\" + std::wstring(254, L't') + L"\\", module, false},
      {"folder of 259 characters", L"C:\\" + std::wstring(255, L't') + L"\\", module, false},
      {"long module name", L"C:\\Temp\\", L"C:\\" + std::wstring(250, L'n') + L".dll", false},
      {"no extension", L"C:\\Temp\\", L"C:\\drv\\dezariz", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Detach();
    platform::hosted::ResetRuntime();
    // Both paths are set after the reset and before Attach, so they are in place for everything
    // the module does from there on.
    platform::hosted::SetTempPath(c.folder);
    platform::hosted::SetModulePath(c.modulePath);
    Attach(1);
    platform::hosted::Journal().clear();
    EXPECT_EQ(LogPrint(1, nullptr, 0, nullptr, "m"), 0);
    // This also catches a file opened under a shortened path, which the lookup of the full path
    // below would miss.
    EXPECT_EQ(Opened(), c.written);
    const std::wstring name = c.modulePath.substr(c.modulePath.rfind(L'\\') + 1);
    EXPECT_EQ(platform::hosted::FileContent(c.folder + name + L".log").has_value(), c.written);
  }
}

TEST_F(HostedLogTest, EntriesThatCannotBePlacedAreDropped) {
  struct Case {
    const char* name;
    bool platform::hosted::RuntimeSwitches::*failure;
    bool opened;
  };
  const Case cases[] = {
      {"no temporary folder", &platform::hosted::RuntimeSwitches::failTempPath, false},
      {"file cannot be created", &platform::hosted::RuntimeSwitches::failCreateFile, true},
  };
  Attach(1);
  for (const Case& c : cases) {
    // Without this reset the first case's failTempPath would stay on, and the second case would
    // never get as far as CreateFileW.
    platform::hosted::Switches() = {};
    platform::hosted::Switches().*c.failure = true;
    platform::hosted::Journal().clear();
    EXPECT_EQ(LogPrint(1, nullptr, 0, nullptr, "m"), 0) << c.name;
    EXPECT_EQ(Opened(), c.opened) << c.name;
    EXPECT_FALSE(ReadLog()) << c.name;
  }
}

TEST_F(HostedLogTest, FailedWritesStillCloseTheFile) {
  Attach(1);
  platform::hosted::Switches().failWriteFile = true;
  platform::hosted::Journal().clear();
  EXPECT_EQ(LogPrint(1, nullptr, 0, nullptr, "m"), 0);
  const Journal& calls = platform::hosted::Journal();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "CloseHandle"), 1);
  // An empty string differs from no value here: the file exists because CreateFileW succeeded
  // before the writes failed.
  EXPECT_EQ(ReadLog(), std::string{}) << "created, nothing written";
}

}  // namespace
}  // namespace dezariz::test
