// The option library binding over the hosted loader stand-in: the path latch,
// the loader entries looked up in the kernel module, and the queries.
#include "autoconfig/option_library_binding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "autoconfig/option_library_scratch.h"
#include "platform/hosted/loader_fakes.h"
#include "tests/autoconfig/fake_option_library.h"

namespace dezariz::test {
namespace {

using platform::hosted::Loader;

const std::string kPath = "C:\\Drivers\\Veltra\\qdpscssx.dll";

// "C:\" and a run of 'a' to exactly `length` characters.
std::string PathOfLength(std::size_t length) { return "C:\\" + std::string(length - 3, 'a'); }

class BindingTest : public ::testing::Test {
 protected:
  // The scratch room is reserved as the attach reserves it.
  void SetUp() override {
    platform::hosted::ResetLoader();
    ASSERT_TRUE(ReserveOptionLibraryScratch());
  }
  void TearDown() override {
    ReleaseOptionLibraryScratch();
    platform::hosted::ResetLoader();
  }
  OptionLibraryBinding binding;
};

TEST_F(BindingTest, LatchAcceptsTheFirstPathThatFitsAndThenOnlyItself) {
  struct Step {
    std::optional<std::string> path;  // nullopt: a null pointer
    bool accepted;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string latched;
  };
  const std::string fits = PathOfLength(259);
  const Case cases[] = {
      {"same text, then other case, other path, null",
       {{kPath, true}, {kPath, true}, {"c:\\drivers\\veltra\\QDPSCSSX.DLL", false},
        {"C:\\Other\\qdpscssx.dll", false}, {std::nullopt, false}, {kPath, true}},
       kPath},
      {"null latches nothing", {{std::nullopt, false}, {kPath, true}}, kPath},
      {"empty is accepted and latches nothing", {{"", true}, {"", true}, {kPath, true}, {"", false}}, kPath},
      {"259 characters latch whole", {{fits, true}, {fits, true}, {fits + "a", false}}, fits},
      {"260 characters are refused and latch nothing",
       {{PathOfLength(260), false}, {PathOfLength(260), false}, {kPath, true}}, kPath},
      {"300 characters are refused and latch nothing",
       {{PathOfLength(300), false}, {PathOfLength(300).substr(0, 259), true}, {PathOfLength(300), false}},
       PathOfLength(259)},
  };
  for (const Case& c : cases) {
    OptionLibraryBinding fresh;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      EXPECT_EQ(fresh.LatchPath(s.path ? s.path->c_str() : nullptr), s.accepted) << c.name << ", step " << i;
    }
    EXPECT_EQ(std::string(fresh.LatchedPath()), c.latched) << c.name;
  }
}

TEST_F(BindingTest, RefusedLongPathIsNeverLoadedInCutForm) {
  // A library that lies exactly where the cut path would point.
  const std::string longPath = PathOfLength(260);
  InstallFakeOptionLibrary(longPath.substr(0, 259));
  ASSERT_FALSE(binding.LatchPath(longPath.c_str()));
  std::int32_t value = -7;
  EXPECT_EQ(binding.QueryInteger(nullptr, "MemorySizeInMByte", 0, &value), kBindingFailed);
  EXPECT_EQ(Loader().loads, 0);
  EXPECT_EQ(value, -7);
  EXPECT_TRUE(FakeLibrary().asked.empty());
}

TEST_F(BindingTest, EachQueryLoadsCallsAndFreesTheLibrary) {
  InstallFakeOptionLibrary(kPath);
  FakeOptionLibrary& fake = FakeLibrary();
  fake.Number("DuplexModule", 1);
  fake.Number("MemorySizeInMByte", -3);
  fake.Text("_KTZADC_NetworkAddress", "192.0.2.8");
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));

  int context = 0;
  std::uint16_t duplex = 0;
  std::int32_t memory = 0;
  char address[42] = {};
  EXPECT_EQ(binding.QueryBoolean(&context, "DuplexModule", 0, &duplex), 0);
  EXPECT_EQ(Loader().loads, 1);
  EXPECT_EQ(Loader().frees, 1);
  EXPECT_EQ(binding.QueryInteger(&context, "MemorySizeInMByte", 0xFFFF, &memory), 0);
  EXPECT_EQ(binding.QueryString(&context, "_KTZADC_NetworkAddress", 0, address, sizeof address), 0);

  EXPECT_EQ(duplex, 1);
  EXPECT_EQ(memory, -3);
  EXPECT_STREQ(address, "192.0.2.8");
  EXPECT_EQ(Loader().loads, 3);
  EXPECT_EQ(Loader().frees, 3);
  EXPECT_EQ(Loader().unbalancedFrees, 0);
  EXPECT_EQ(Loader().lastLoadPath, kPath);
  EXPECT_EQ(Loader().lastLoadFlags, 8u);
  EXPECT_EQ(Loader().lastLoadFile, nullptr);
  EXPECT_EQ(fake.asked, (std::vector<std::string>{"DuplexModule", "MemorySizeInMByte", "_KTZADC_NetworkAddress"}));
  EXPECT_EQ(fake.indexes, (std::vector<std::uint32_t>{0, 0xFFFF, 0}));  // widened with zeros
  for (void* c : fake.contexts) EXPECT_EQ(c, &context);
  // Resolved once: the kernel module was asked for by the first query only.
  EXPECT_EQ(Loader().moduleHandleCalls, 1);
  EXPECT_EQ(Loader().lastModuleName, "KERNEL32");
}

TEST_F(BindingTest, ExportResultsPassThroughUnchanged) {
  InstallFakeOptionLibrary(kPath);
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));
  for (std::int32_t result : {5, 1, -1, 0x7FFFFFFF}) {
    FakeLibrary().Fail("HardDisk", result);
    std::uint16_t disk = 0xBEEF;
    EXPECT_EQ(binding.QueryBoolean(nullptr, "HardDisk", 0, &disk), result);
    EXPECT_EQ(disk, 0xBEEF) << result;
  }
  EXPECT_EQ(Loader().frees, Loader().loads);
}

TEST_F(BindingTest, BindingFailuresGiveOneAndLeaveNothingLoaded) {
  struct Case {
    const char* name;
    void (*arrange)(OptionLibraryBinding&);
    int loads;  // that gave a handle
  };
  const Case cases[] = {
      {"nothing latched", [](OptionLibraryBinding&) { InstallFakeOptionLibrary(kPath); }, 0},
      {"library not loadable",
       [](OptionLibraryBinding& b) { b.LatchPath("C:\\Elsewhere\\qdpscssx.dll"); InstallFakeOptionLibrary(kPath); }, 0},
      {"string export missing",
       [](OptionLibraryBinding& b) { b.LatchPath(kPath.c_str()); InstallFakeOptionLibrary(kPath, false); }, 1},
  };
  for (const Case& c : cases) {
    platform::hosted::ResetLoader();
    OptionLibraryBinding fresh;
    c.arrange(fresh);
    FakeLibrary().Text("_KTZADC_CommunityName", "public");
    char text[34] = "untouched";
    EXPECT_EQ(fresh.QueryString(nullptr, "_KTZADC_CommunityName", 0, text, sizeof text), kBindingFailed) << c.name;
    EXPECT_STREQ(text, "untouched") << c.name;
    EXPECT_EQ(Loader().loads, c.loads) << c.name;
    EXPECT_EQ(Loader().frees, c.loads) << c.name << ": freed also when the export is missing";
  }
}

TEST_F(BindingTest, MissingExportLeavesTheOtherQueriesWorking) {
  InstallFakeOptionLibrary(kPath, /*withStringExport=*/false);
  FakeLibrary().Number("_KTZADC_SNMPVersion", 2);
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));
  char text[34] = {};
  std::int32_t version = 0;
  EXPECT_EQ(binding.QueryString(nullptr, "_KTZADC_CommunityName", 0, text, sizeof text), kBindingFailed);
  EXPECT_EQ(binding.QueryInteger(nullptr, "_KTZADC_SNMPVersion", 0, &version), 0);
  EXPECT_EQ(binding.QueryString(nullptr, "_KTZADC_CommunityName", 0, text, sizeof text), kBindingFailed);
  EXPECT_EQ(version, 2);
  EXPECT_EQ(Loader().loads, 3);
  EXPECT_EQ(Loader().frees, 3);
}

TEST_F(BindingTest, MissingLoaderEntryIsLookedForAgainByEveryQuery) {
  struct Case {
    const char* name;
    bool platform::hosted::LoaderState::*gap;
  };
  const Case cases[] = {
      {"kernel module", &platform::hosted::LoaderState::kernelMissing},
      {"LoadLibraryExA", &platform::hosted::LoaderState::loadLibraryExMissing},
      {"FreeLibrary", &platform::hosted::LoaderState::freeLibraryMissing},
      {"GetProcAddress", &platform::hosted::LoaderState::getProcAddressMissing},
  };
  for (const Case& c : cases) {
    platform::hosted::ResetLoader();
    InstallFakeOptionLibrary(kPath);
    FakeLibrary().Number("RamDisk", 1);
    OptionLibraryBinding fresh;
    ASSERT_TRUE(fresh.LatchPath(kPath.c_str()));
    Loader().*c.gap = true;
    std::uint16_t disk = 0;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(fresh.QueryBoolean(nullptr, "RamDisk", 0, &disk), kBindingFailed) << c.name;
      EXPECT_EQ(Loader().moduleHandleCalls, i) << c.name << ": query " << i << " must try again";
    }
    EXPECT_FALSE(fresh.ResolveLoaderEntries()) << c.name;
    EXPECT_EQ(Loader().loads + Loader().failedLoads, 0) << c.name;

    Loader().*c.gap = false;  // the entry appears: the next query resolves and works
    EXPECT_EQ(fresh.QueryBoolean(nullptr, "RamDisk", 0, &disk), 0) << c.name;
    EXPECT_EQ(disk, 1) << c.name;
    const int calls = Loader().moduleHandleCalls;
    EXPECT_EQ(fresh.QueryBoolean(nullptr, "RamDisk", 0, &disk), 0) << c.name;
    EXPECT_EQ(Loader().moduleHandleCalls, calls) << c.name << ": resolved once, kept";
  }
}

}  // namespace
}  // namespace dezariz::test
