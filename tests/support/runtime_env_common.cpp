/*
 * Takes a runtime test from clean surroundings through attaching and detaching the module to the
 * final checks, and splits the log into entries that a test can compare. TearDown detaches before
 * it checks, so that what the module releases on detaching is not counted as left over, and resets
 * last. The attached flag limits ModuleDetach to one call for each successful attach.
 */
#include <cctype>

#include "common/module_state.h"
#include "tests/support/runtime_env.h"

namespace dezariz::test {

std::vector<std::uint8_t> LittleEndian(std::uint64_t value, std::size_t bytes) {
  std::vector<std::uint8_t> data;
  // Lowest byte first: 0x1234 in two bytes gives 34 12. A shift must stay below 64 bits, so bytes
  // may be 8 at most.
  for (std::size_t i = 0; i < bytes; ++i) data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return data;
}

void RuntimeTest::SetUp() { ResetSurroundings(); }

void RuntimeTest::TearDown() {
  Detach();
  CheckSurroundings();
  ResetSurroundings();
}

void RuntimeTest::Attach(std::optional<std::uint32_t> debugLevel) {
  Detach();
  if (debugLevel)
    SetDwordSetting(L"DebugLevel", *debugLevel);
  else
    RemoveSetting(L"DebugLevel");
  ASSERT_TRUE(ModuleAttach(ThisModule()));
  attached = true;
}

void RuntimeTest::Detach() {
  if (!attached) return;
  ModuleDetach();
  attached = false;
}

::testing::AssertionResult SplitEntries(const std::string& log, std::vector<std::string>* entries) {
  entries->clear();
  constexpr char kShape[] = "dddd/dd/dd dd:dd:dd ";  // d: a decimal digit
  constexpr std::size_t kStamp = sizeof kShape - 1;
  std::size_t at = 0;
  while (at < log.size()) {
    const std::size_t end = log.find("\r\n", at);
    if (end == std::string::npos)
      return ::testing::AssertionFailure() << "the log does not end in CR LF: ..." << log.substr(at);
    const std::string line = log.substr(at, end - at);
    // The length test comes first, so the loop cannot index past the end of a line shorter than
    // the 20-character stamp.
    bool stamped = line.size() >= kStamp;
    for (std::size_t i = 0; stamped && i < kStamp; ++i)
      stamped = kShape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == kShape[i];
    if (!stamped) return ::testing::AssertionFailure() << "a line without its time stamp: " << line;
    entries->push_back(line.substr(kStamp));
    at = end + 2;
  }
  return ::testing::AssertionSuccess();
}

Entries LoggedEntries() {
  const std::optional<std::string> log = ReadLog();
  Entries entries;
  // A missing log gives no entries and no failure; a malformed one fails the test but keeps the
  // entries before the bad line.
  if (log) {
    EXPECT_TRUE(SplitEntries(*log, &entries));
  }
  return entries;
}

}  // namespace dezariz::test
