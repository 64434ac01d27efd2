// The option library binding over the hosted loader stand-in: the path latch,
// the loader entries looked up in the kernel module, and the queries.
#include "autoconfig/option_library_binding.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "autoconfig/option_library_scratch.h"
#include "platform/hosted/loader_fakes.h"
#include "platform/hosted/runtime_stand_ins.h"
#include "platform/hosted/virtual_memory_stand_ins.h"
#include "tests/autoconfig/fake_option_library.h"

namespace dezariz::test {
namespace {

using platform::hosted::Loader;

// The fakes are installed under this same text that the tests latch. The latch compares byte for
// byte, so a test that wants a missing library latches a different path instead of changing this
// one.
const std::string kPath = "C:\\Drivers\\Veltra\\qdpscssx.dll";

// "C:\" and a run of 'a' to exactly `length` characters.
std::string PathOfLength(std::size_t length) { return "C:\\" + std::string(length - 3, 'a'); }

// Only the binding is new for each test. The loader fake and the scratch rooms belong to the
// process, so what one test leaves in them would reach the next.
class BindingTest : public ::testing::Test {
 protected:
  // As after a load: no room yet, until a query makes it; the detach gives it back.
  void SetUp() override { platform::hosted::ResetLoader(); }
  // Rooms outlive the binding that caused them to be made. If they were kept, a later test that
  // expects a null room before its first query, or counts reservations from its start, would begin
  // from the wrong state.
  void TearDown() override {
    ReleaseOptionLibraryScratch();
    platform::hosted::ResetLoader();
  }
  // A latched path can't be changed or cleared, so tests with several cases build their own
  // binding for each case and leave this one unused.
  OptionLibraryBinding binding;
};

// Steps of a case run against one binding in order, because the answer to a path depends on what
// was accepted before it.
TEST_F(BindingTest, LatchAcceptsTheFirstPathThatFitsAndThenOnlyItself) {
  struct Step {
    std::optional<std::string> path;  // nullopt: a null pointer
    bool accepted;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // What LatchedPath() must give after the last step; a refused step must leave no trace in it.
    std::string latched;
  };
  // Three characters of "C:\" and 256 of 'a'. With the terminator that makes 260 bytes, the
  // longest path the latch takes.
  const std::string fits = PathOfLength(259);
  // The empty path shows how the latch treats "nothing latched": "" is accepted twice while the
  // latch is empty, kPath then latches, and the next "" is refused because it differs from kPath.
  // In the last case the 300-character path is refused first, and its first 259 characters are
  // still accepted afterwards, so the refusal had not latched anything.
  const Case cases[] = {
      {"same text, then other case, other path, null",
       {{kPath, true},
        {kPath, true},
        {"c:\\drivers\\veltra\\QDPSCSSX.DLL", false},
        {"C:\\Other\\qdpscssx.dll", false},
        {std::nullopt, false},
        {kPath, true}},
       kPath},
      {"null latches nothing", {{std::nullopt, false}, {kPath, true}}, kPath},
      {"empty is accepted and latches nothing", {{"", true}, {"", true}, {kPath, true}, {"", false}}, kPath},
      {"259 characters latch whole", {{fits, true}, {fits, true}, {fits + "a", false}}, fits},
      {"260 characters are refused and latch nothing",
       {{PathOfLength(260), false}, {PathOfLength(260), false}, {kPath, true}},
       kPath},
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
    // Converted to a string so that the texts are compared and not two pointers.
    EXPECT_EQ(std::string(fresh.LatchedPath()), c.latched) << c.name;
  }
}

TEST_F(BindingTest, RefusedLongPathIsNeverLoadedInCutForm) {
  // A library that lies exactly where the cut path would point.
  const std::string longPath = PathOfLength(260);
  // With the fake at the 259-character form, a latch that cut the path would lead to a load that
  // succeeds. The zero load count below then proves that no cut path was used, which a missing
  // library could not prove.
  InstallFakeOptionLibrary(longPath.substr(0, 259));
  ASSERT_FALSE(binding.LatchPath(longPath.c_str()));
  // A value no answer here would give, so any write to the caller's variable on the failing path
  // shows.
  std::int32_t value = -7;
  EXPECT_EQ(binding.QueryInteger(binding.LatchedPath(), nullptr, "MemorySizeInMByte", 0, &value), kBindingFailed);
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

  // Only the address matters: the exports must receive the caller's context pointer itself, which
  // the loop over the recorded contexts checks.
  int context = 0;
  std::uint16_t duplex = 0;
  std::int32_t memory = 0;
  char address[42] = {};
  EXPECT_EQ(binding.QueryBoolean(binding.LatchedPath(), &context, "DuplexModule", 0, &duplex), 0);
  // Counted right after the first query, so the load and the free are tied to that one query.
  // Totals at the end alone would also fit a library that is kept loaded and freed late.
  EXPECT_EQ(Loader().loads, 1);
  EXPECT_EQ(Loader().frees, 1);
  // The index 0xFFFF has its top bit set. Widened as a signed 16-bit number it would reach the
  // export as 0xFFFFFFFF instead of 0x0000FFFF.
  EXPECT_EQ(binding.QueryInteger(binding.LatchedPath(), &context, "MemorySizeInMByte", 0xFFFF, &memory), 0);
  EXPECT_EQ(binding.QueryString(binding.LatchedPath(), &context, "_KTZADC_NetworkAddress", 0, address, sizeof address),
            0);

  EXPECT_EQ(duplex, 1);
  EXPECT_EQ(memory, -3);
  EXPECT_STREQ(address, "192.0.2.8");
  EXPECT_EQ(Loader().loads, 3);
  EXPECT_EQ(Loader().frees, 3);
  EXPECT_EQ(Loader().unbalancedFrees, 0);
  EXPECT_EQ(Loader().lastLoadPath, kPath);
  EXPECT_EQ(Loader().lastLoadFlags, 8u);
  // The file argument of LoadLibraryExA is reserved and has to be null.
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
  // A small positive number, one, a negative number and the largest 32-bit value: narrowing the
  // result, or folding every failure into one code, would change at least one of them.
  for (std::int32_t result : {5, 1, -1, 0x7FFFFFFF}) {
    FakeLibrary().Fail("HardDisk", result);
    // The mark must survive, since a query whose export reports failure copies nothing out to the
    // caller.
    std::uint16_t disk = 0xBEEF;
    EXPECT_EQ(binding.QueryBoolean(binding.LatchedPath(), nullptr, "HardDisk", 0, &disk), result);
    EXPECT_EQ(disk, 0xBEEF) << result;
  }
  EXPECT_EQ(Loader().frees, Loader().loads);
}

TEST_F(BindingTest, BindingFailuresGiveOneAndLeaveNothingLoaded) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; kPath has namespace
    // scope and is reachable without a capture.
    void (*arrange)(OptionLibraryBinding&);
    int loads;  // that gave a handle
  };
  const Case cases[] = {
      {"nothing latched", [](OptionLibraryBinding&) { InstallFakeOptionLibrary(kPath); }, 0},
      {"library not loadable",
       [](OptionLibraryBinding& b) {
         // Latching succeeds although no library lies at this path: the latch judges the text
         // only, and the missing library shows up at the query.
         b.LatchPath("C:\\Elsewhere\\qdpscssx.dll");
         InstallFakeOptionLibrary(kPath);
       },
       0},
      {"string export missing",
       [](OptionLibraryBinding& b) {
         b.LatchPath(kPath.c_str());
         // Without the string export the load still gives a handle and only the lookup of the
         // export fails. That is why this case expects one load, and one free to match it.
         InstallFakeOptionLibrary(kPath, false);
       },
       1},
  };
  for (const Case& c : cases) {
    // The load and free counts below are compared as absolute numbers, so each case has to start
    // from zero.
    platform::hosted::ResetLoader();
    OptionLibraryBinding fresh;
    c.arrange(fresh);
    // The fake has an answer ready for this name, so a failure can come only from the binding and
    // not from an unknown option.
    FakeLibrary().Text("_KTZADC_CommunityName", "public");
    // A failing query must not even empty the text, so the caller can keep a default in its
    // buffer.
    char text[34] = "untouched";
    EXPECT_EQ(fresh.QueryString(fresh.LatchedPath(), nullptr, "_KTZADC_CommunityName", 0, text, sizeof text),
              kBindingFailed)
        << c.name;
    EXPECT_STREQ(text, "untouched") << c.name;
    EXPECT_EQ(Loader().loads, c.loads) << c.name;
    EXPECT_EQ(Loader().frees, c.loads) << c.name << ": freed also when the export is missing";
  }
}

// The failing string query is made before and after a working integer query. The first shows that
// a missing export does not spoil the others, the second that a success elsewhere does not hide
// the gap.
TEST_F(BindingTest, MissingExportLeavesTheOtherQueriesWorking) {
  InstallFakeOptionLibrary(kPath, /*withStringExport=*/false);
  FakeLibrary().Number("_KTZADC_SNMPVersion", 2);
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));
  char text[34] = {};
  std::int32_t version = 0;
  EXPECT_EQ(binding.QueryString(binding.LatchedPath(), nullptr, "_KTZADC_CommunityName", 0, text, sizeof text),
            kBindingFailed);
  EXPECT_EQ(binding.QueryInteger(binding.LatchedPath(), nullptr, "_KTZADC_SNMPVersion", 0, &version), 0);
  EXPECT_EQ(binding.QueryString(binding.LatchedPath(), nullptr, "_KTZADC_CommunityName", 0, text, sizeof text),
            kBindingFailed);
  EXPECT_EQ(version, 2);
  // Three loads for three queries: the failing ones load and free as well, because the export is
  // looked up in the library that was just loaded.
  EXPECT_EQ(Loader().loads, 3);
  EXPECT_EQ(Loader().frees, 3);
}

TEST_F(BindingTest, MissingLoaderEntryIsLookedForAgainByEveryQuery) {
  struct Case {
    const char* name;
    // A pointer to member lets one loop body switch a different gap on and off for each case.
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
    // Set before the first query. Once a query has resolved the entries they are kept, and a gap
    // made later would go unnoticed.
    Loader().*c.gap = true;
    std::uint16_t disk = 0;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(fresh.QueryBoolean(fresh.LatchedPath(), nullptr, "RamDisk", 0, &disk), kBindingFailed) << c.name;
      // The count of module lookups rises by one with each query, so a failed lookup is not
      // remembered as final.
      EXPECT_EQ(Loader().moduleHandleCalls, i) << c.name << ": query " << i << " must try again";
    }
    // Called directly to check its own result. It stands after the loop because it may ask for the
    // kernel module too, which would upset the count per query.
    LoaderEntryCache entries;
    EXPECT_FALSE(fresh.ResolveLoaderEntries(&entries)) << c.name;
    // Not even an attempted load is allowed, also when just FreeLibrary is missing: a library that
    // could not be freed again must not be loaded.
    EXPECT_EQ(Loader().loads + Loader().failedLoads, 0) << c.name;

    Loader().*c.gap = false;  // the entry appears: the next query resolves and works
    EXPECT_EQ(fresh.QueryBoolean(fresh.LatchedPath(), nullptr, "RamDisk", 0, &disk), 0) << c.name;
    EXPECT_EQ(disk, 1) << c.name;
    // Taken after the query that succeeded, so the comparison below shows that one more query adds
    // no lookup, whatever the failed attempts had added.
    const int calls = Loader().moduleHandleCalls;
    EXPECT_EQ(fresh.QueryBoolean(fresh.LatchedPath(), nullptr, "RamDisk", 0, &disk), 0) << c.name;
    EXPECT_EQ(Loader().moduleHandleCalls, calls) << c.name << ": resolved once, kept";
  }
}

// --- The scratch room, and the latch from many threads -------------------------------------

// A library whose three exports write `writes` bytes of `pattern` (a text's
// terminator included when `terminated`) and return `result`, noting where.
struct RoomLibrary {
  // Counts the pattern bytes only; a terminator comes on top. 65,535 with a terminator therefore
  // touches 65,536 bytes.
  std::size_t writes = 0;
  std::uint8_t pattern = 'a';
  bool terminated = false;
  std::int32_t result = 0;
  // One entry for each call of an export, in call order, so its size also tells how often the
  // library was reached.
  std::vector<void*> destinations;
};
// Global because the exports are plain functions and the tests pass a null context: this is the
// way to tell them what to write and to read back where they wrote.
RoomLibrary room;

// One function can stand for all three exports because each takes its destination as an untyped
// pointer. No size comes with it, so the library cannot know how much the caller has room for.
std::int32_t WriteIntoDestination(void*, const char*, std::uint32_t, void* destination) {
  room.destinations.push_back(destination);
  auto* out = static_cast<std::uint8_t*>(destination);
  for (std::size_t i = 0; i < room.writes; ++i) out[i] = room.pattern;
  if (room.terminated) out[room.writes] = 0;
  return room.result;
}

void InstallRoomLibrary() {
  using platform::hosted::AsExport;
  // Cleared on installation, or the destinations of an earlier test would be counted with this
  // one's.
  room = RoomLibrary{};
  platform::hosted::AddFakeLibrary(kPath, {{"KTZADC_GetValueBoolean", AsExport(&WriteIntoDestination)},
                                           {"KTZADC_GetValueInteger", AsExport(&WriteIntoDestination)},
                                           {"KTZADC_GetValueString", AsExport(&WriteIntoDestination)}});
}

TEST_F(BindingTest, AnswersLandInTheRoomAndOnlyTheDestinationsWidthComesOut) {
  InstallRoomLibrary();
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));

  enum class Kind { kBoolean, kInteger, kText };
  struct Case {
    const char* name;
    Kind kind;
    std::size_t writes;
    bool terminated;
    std::int32_t result;
    // Compared over all 8 bytes, so a write past the destination's width shows as well as a wrong
    // answer within it.
    std::vector<std::uint8_t> changed;  // the destination's 8 bytes afterwards; the rest stay 0xEE
  };
  using B = std::vector<std::uint8_t>;
  const std::uint8_t E = 0xEE;
  // The caller's integer 0x12345678 lies in memory as 78 56 34 12. A library that writes one 'a'
  // (0x61) changes the first byte only and the caller gets 0x12345661, which works because the
  // room is filled with the caller's value beforehand. Text starts from an empty room instead:
  // into 6 bytes go at most 5 characters and a terminator, and if nothing was written just the
  // terminator goes out.
  const Case cases[] = {
      {"boolean of 60 bytes", Kind::kBoolean, 60, false, 0, B{'a', 'a', E, E, E, E, E, E}},
      {"integer of 60 bytes", Kind::kInteger, 60, false, 0, B{'a', 'a', 'a', 'a', E, E, E, E}},
      {"integer of one byte keeps the caller's others", Kind::kInteger, 1, false, 0,
       B{'a', 0x56, 0x34, 0x12, E, E, E, E}},
      {"integer that writes nothing keeps the caller's value", Kind::kInteger, 0, false, 0,
       B{0x78, 0x56, 0x34, 0x12, E, E, E, E}},
      {"integer that fails after writing", Kind::kInteger, 60, false, 9, B{0x78, 0x56, 0x34, 0x12, E, E, E, E}},
      {"text of 65,535 characters into 6 bytes", Kind::kText, 65535, true, 0, B{'a', 'a', 'a', 'a', 'a', 0, E, E}},
      {"text without a terminator filling the room", Kind::kText, 65536, false, 0, B{'a', 'a', 'a', 'a', 'a', 0, E, E}},
      {"short text: the bytes behind its terminator stay", Kind::kText, 2, true, 0,
       B{'a', 'a', 0, 'x', 'x', 'x', E, E}},
      {"text that writes nothing reads as empty", Kind::kText, 0, false, 0, B{0, 'x', 'x', 'x', 'x', 'x', E, E}},
      {"text that fails after writing", Kind::kText, 4000, true, 3, B{'x', 'x', 'x', 'x', 'x', 'x', E, E}},
  };
  for (const Case& c : cases) {
    room.writes = c.writes;
    room.terminated = c.terminated;
    room.result = c.result;
    room.destinations.clear();
    // The same bytes are passed as a 16-bit and as a 32-bit number, so they need an alignment that
    // suits both.
    alignas(8) std::uint8_t destination[8];
    std::memset(destination, E, sizeof destination);
    std::int32_t answer = -1;
    if (c.kind == Kind::kText) {
      // The 6 bytes of the text field get 'x' and the 2 behind it keep 0xEE. That tells bytes the
      // query left alone inside the field from bytes it had no right to touch.
      std::memset(destination, 'x', 6);
      answer = binding.QueryString(binding.LatchedPath(), nullptr, "_KTZADC_NetworkAddress", 0,
                                   reinterpret_cast<char*>(destination), 6);
    } else if (c.kind == Kind::kInteger) {
      const std::int32_t caller = 0x12345678;
      std::memcpy(destination, &caller, 4);
      answer = binding.QueryInteger(binding.LatchedPath(), nullptr, "MemorySizeInMByte", 0,
                                    reinterpret_cast<std::int32_t*>(destination));
    } else {
      answer = binding.QueryBoolean(binding.LatchedPath(), nullptr, "HardDisk", 0,
                                    reinterpret_cast<std::uint16_t*>(destination));
    }
    EXPECT_EQ(answer, c.result) << c.name;
    EXPECT_EQ(B(destination, destination + 8), c.changed) << c.name;
    // Compares the number of calls too: the export ran once and was given the room, not the
    // caller's buffer.
    EXPECT_EQ(room.destinations, std::vector<void*>{ProcessOptionLibraryScratch().Room()}) << c.name;
    const std::uint8_t* kept = ProcessOptionLibraryScratch().Room();
    // After the query, failed or not, every byte of the room has to read as zero. Without that a
    // library that writes nothing could hand the previous option's text to the next caller.
    EXPECT_EQ(std::count(kept, kept + OptionLibraryScratch::kAnswerRoom, 0), OptionLibraryScratch::kAnswerRoom)
        << c.name << ": the answer stays in the room";
  }
  const std::uint8_t* scratch = ProcessOptionLibraryScratch().Room();
  ASSERT_NE(scratch, nullptr);
  // The byte before the room and the first byte behind it are both without access, so an overrun
  // in either direction stops at once instead of changing other memory.
  EXPECT_EQ(dezariz::platform::hosted::AccessAt(scratch - 1), dezariz::platform::hosted::PageAccess::kNoAccess);
  EXPECT_EQ(dezariz::platform::hosted::AccessAt(scratch + OptionLibraryScratch::kAnswerRoom),
            dezariz::platform::hosted::PageAccess::kNoAccess);
  EXPECT_EQ(Loader().frees, Loader().loads);
}

TEST_F(BindingTest, AnswerPastTheRoomFaultsInTheLibrary) {
  InstallRoomLibrary();
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));
  room.writes = OptionLibraryScratch::kAnswerRoom;  // and its terminator one byte further
  room.terminated = true;
  char field[42];
#if defined(__aarch64__)
  // On Arm64, ASan learns the kind of access from the fault's syndrome, which
  // qemu-user does not pass on: there the report says UNKNOWN.
  constexpr const char* kFault = "(WRITE|UNKNOWN) memory access.*\n.*WriteIntoDestination";
#else
  constexpr const char* kFault = "WRITE memory access.*\n.*WriteIntoDestination";
#endif
  EXPECT_DEATH(binding.QueryString(binding.LatchedPath(), nullptr, "_KTZADC_NetworkAddress", 0, field, sizeof field),
               kFault);
}

TEST_F(BindingTest, TheFirstQueryMakesTheRoomOnceAndARefusalFailsOnlyThatQuery) {
  InstallRoomLibrary();
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));
  // Later counts are taken relative to this one, so reservations made elsewhere in the process do
  // not matter.
  const std::size_t before = platform::hosted::Reservations();
  struct Case {
    const char* name;
    bool platform::hosted::VirtualMemorySwitches::*failure;
  };
  const Case cases[] = {
      {"reservation refused", &platform::hosted::VirtualMemorySwitches::failReserve},
      {"commit refused", &platform::hosted::VirtualMemorySwitches::failCommit},
  };
  for (const Case& c : cases) {
    // One switch at a time: a refused reservation leaves nothing to undo, while a refused commit
    // comes when address space is already held and has to be returned.
    platform::hosted::MemorySwitches().*c.failure = true;
    std::int32_t number = 5;
    char text[8] = "host";
    EXPECT_EQ(binding.QueryInteger(binding.LatchedPath(), nullptr, "MemorySizeInMByte", 0, &number), kBindingFailed)
        << c.name;
    // A second query while the refusal lasts: it has to fail in the same way and not take the room
    // for made.
    EXPECT_EQ(binding.QueryString(binding.LatchedPath(), nullptr, "_KTZADC_CommunityName", 0, text, sizeof text),
              kBindingFailed)
        << c.name;
    // Switched off before the checks, so that a failing check cannot leave the refusal on for what
    // follows.
    platform::hosted::MemorySwitches() = platform::hosted::VirtualMemorySwitches{};
    EXPECT_EQ(number, 5) << c.name;
    EXPECT_STREQ(text, "host") << c.name;
    // The room is claimed before the library is loaded, so a query without a room has no load to
    // take back.
    EXPECT_EQ(Loader().loads + Loader().failedLoads, 0) << c.name << ": nothing loaded";
    EXPECT_EQ(ProcessOptionLibraryScratch().Room(), nullptr) << c.name;
    EXPECT_EQ(platform::hosted::Reservations(), before) << c.name << ": a half-made reservation is given back";
  }
  EXPECT_TRUE(room.destinations.empty());

  // The next query tries again; the ones after it find the room made.
  room.writes = 3;
  room.terminated = true;
  for (int query = 0; query < 3; ++query) {
    char text[8] = "host";
    EXPECT_EQ(binding.QueryString(binding.LatchedPath(), nullptr, "_KTZADC_CommunityName", 0, text, sizeof text), 0)
        << query;
    EXPECT_STREQ(text, "aaa") << query;
  }
  EXPECT_EQ(platform::hosted::Reservations(), before + 1);
  // Stops the test here if a call is missing, since the lines below index the three entries.
  ASSERT_EQ(room.destinations.size(), 3u);
  // The refused claims left the first slot free: the answers land in its room.
  EXPECT_EQ(room.destinations[0], ProcessOptionLibraryScratch().Room());
  // Needed beside the comparison above, which would also hold if both pointers were null.
  EXPECT_NE(room.destinations[0], nullptr);
  EXPECT_EQ(room.destinations[1], room.destinations[0]);
  EXPECT_EQ(room.destinations[2], room.destinations[0]);
  EXPECT_EQ(platform::hosted::Misuse(), std::vector<std::string>{});
}

TEST(LatchRace, ThreadsRacingOnAFreshBindingLatchExactlyOnePathWhole) {
  constexpr int kThreads = 16;
  std::vector<std::string> paths;
  // Each path has its own letter and its own length, so a mix of two never equals one of them. The
  // longest has 3 + 240 + 13 = 256 characters and still fits the latch, so no refusal here comes
  // from length.
  for (int i = 0; i < kThreads; ++i)
    paths.push_back("C:\\" + std::string(60 + 12 * i, static_cast<char>('a' + i)) + "\\qdpscssx.dll");
  // Faulty rounds are counted and judged once at the end, which gives one number instead of a
  // message for each thread and round.
  int faulty = 0;
  for (int round = 0; round < 100; ++round) {
    OptionLibraryBinding fresh;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    // Elements of char and not bool: a vector of bool packs several into one byte, and threads
    // that write neighbouring elements would race.
    std::vector<char> accepted(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        // Every other thread asks with the path of its neighbour: equal paths race too.
        const std::string& path = paths[i % 2 == 0 ? i : i - 1];
        // Reports that the thread runs and then waits for the common start. Without this gate the
        // first threads would be finished before the last ones exist, and nothing would race.
        ready.fetch_add(1);
        while (!go.load()) std::this_thread::yield();
        accepted[i] = fresh.LatchPath(path.c_str()) ? 1 : 0;
      });
    while (ready.load() < kThreads) std::this_thread::yield();
    go.store(true);
    for (std::thread& t : threads) t.join();
    // Read after the joins, when no thread can still be latching.
    const std::string latched = fresh.LatchedPath();
    // A round is sound if a path was latched and a thread was accepted exactly when it asked with
    // that path. If thread 6 or 7 wins, both must be accepted, because they share paths[6], and
    // the other fourteen refused.
    bool sound = !latched.empty();
    for (int i = 0; i < kThreads; ++i)
      sound = sound && (accepted[i] != 0) == (paths[i % 2 == 0 ? i : i - 1] == latched);
    if (!sound) ++faulty;
  }
  EXPECT_EQ(faulty, 0) << "rounds of 100 with no, two or a torn latched path";
  EXPECT_EQ(dezariz::platform::hosted::Misuse(), std::vector<std::string>{});
}

// --- Foreign code: call-backs, queries at once, faults that skip the module's cleanup -------

// A number answer that is also the caller's own mark, to tell nested answers apart.
struct NestedLibrary {
  // Points at the test's binding without owning it; the export has no other way to reach the
  // binding it must call back into.
  OptionLibraryBinding* binding = nullptr;
  int depth = 0;  // calls back until it is this deep
  // Filled on the way in, so the outermost call's room comes first. All of them are in use at the
  // same time once the deepest level is reached.
  std::vector<void*> rooms;
};
NestedLibrary nested;

// Asks the binding again from inside its answer, as a library that calls the
// module back would, and answers its own depth once the inner query is done.
std::int32_t CallBackThenAnswer(void* context, const char*, std::uint32_t, void* destination) {
  // The context carries the nesting level as a number in a pointer and is never dereferenced.
  const int level = static_cast<int>(reinterpret_cast<std::intptr_t>(context));
  nested.rooms.push_back(destination);
  // With depth 3, levels 0, 1 and 2 ask again and level 3 answers 1003. Each level checks the
  // answer of the one below it before it writes its own.
  if (level < nested.depth) {
    std::int32_t inner = -1;
    const std::int32_t result =
        nested.binding->QueryInteger(nested.binding->LatchedPath(), reinterpret_cast<void*>(std::intptr_t{level + 1}),
                                     "MemorySizeInMByte", 0, &inner);
    // Any result but zero makes the level above return 90 too, so an error at any depth comes out
    // of the outermost query.
    if (result != 0 || inner != 1000 + level + 1) return 90;  // the inner answer came out wrong
  }
  const std::int32_t answer = 1000 + level;
  std::memcpy(destination, &answer, sizeof answer);
  return 0;
}

TEST_F(BindingTest, LibraryThatCallsBackGetsItsInnerAnswersAndTheOuterOneCompletes) {
  using platform::hosted::AsExport;
  platform::hosted::AddFakeLibrary(kPath, {{"KTZADC_GetValueInteger", AsExport(&CallBackThenAnswer)}});
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));
  // Deeper than the slots of the scratch itself: the innermost answers take
  // slots of a page of their own. The second time that deep makes nothing.
  std::size_t afterFirstDeep = 0;
  // A depth of n holds n + 1 rooms at once, so this one needs five more than the scratch keeps in
  // itself.
  const int deep = static_cast<int>(OptionLibraryScratch::kKeptRooms) + 4;
  for (int depth : {1, 3, deep, deep}) {
    nested = NestedLibrary{&binding, depth, {}};
    std::int32_t outer = 0;
    EXPECT_EQ(binding.QueryInteger(binding.LatchedPath(), reinterpret_cast<void*>(std::intptr_t{0}),
                                   "MemorySizeInMByte", 0, &outer),
              0)
        << depth;
    EXPECT_EQ(outer, 1000) << depth;
    // Checked with the pointers below because the numbers alone could hide a shared room: an outer
    // level writes its answer after the inner one has been copied out, and both could still come
    // out right.
    ASSERT_EQ(nested.rooms.size(), static_cast<std::size_t>(depth + 1)) << depth;
    for (std::size_t i = 0; i < nested.rooms.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_NE(nested.rooms[i], nested.rooms[j]) << depth << ": one room, two answers";
    EXPECT_EQ(Loader().frees, Loader().loads) << depth;
    // Zero means "not recorded yet". The count is taken after the first deep run, and the second
    // run of the same depth must leave it unchanged.
    if (afterFirstDeep == 0 && depth == deep) afterFirstDeep = platform::hosted::Reservations();
  }
  EXPECT_EQ(platform::hosted::Reservations(), afterFirstDeep) << "rooms are kept, not made again";
  EXPECT_EQ(platform::hosted::Misuse(), std::vector<std::string>{});
}

// Threads whose answers each wait for the others inside the library.
struct MeetingLibrary {
  std::atomic<int> inside{0};
  // The highest number of calls seen inside together. It is only raised, so the meeting stays on
  // record when the threads start to leave.
  std::atomic<int> most{0};
  int expected = 0;
  std::atomic<bool> holdStuck{false};  // the context 1 query waits while this is set
  // Tells the test that the held query has reached the library, which starting its thread alone
  // would not prove.
  std::atomic<bool> stuckInside{false};
};
MeetingLibrary meeting;

std::int32_t MeetInside(void* context, const char*, std::uint32_t, void* destination) {
  const int now = meeting.inside.fetch_add(1) + 1;
  // Raises the maximum without a lock. A failed exchange reloads `seen`, so with now = 5 and
  // another thread storing 6 first, the loop ends and leaves the 6.
  for (int seen = meeting.most.load(); now > seen && !meeting.most.compare_exchange_weak(seen, now);) {
  }
  // The context 1 is only a mark for the query to be held and is never dereferenced.
  if (context == reinterpret_cast<void*>(1)) {
    meeting.stuckInside = true;
    while (meeting.holdStuck.load()) std::this_thread::yield();
  } else {
    // Waits for the others for a while, not for ever: a binding that lets one
    // answer in at a time then shows a meeting of one, instead of hanging.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits on the maximum and not on the current count. That count falls as soon as the first
    // thread leaves, and a slower one could miss the moment when all were inside.
    while (meeting.most.load() < meeting.expected && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
  }
  const std::int32_t answer = 7;
  std::memcpy(destination, &answer, sizeof answer);
  meeting.inside.fetch_sub(1);
  return 0;
}

TEST_F(BindingTest, QueriesOnSeveralThreadsAreInsideTheLibraryAtOnce) {
  using platform::hosted::AsExport;
  platform::hosted::AddFakeLibrary(kPath, {{"KTZADC_GetValueInteger", AsExport(&MeetInside)}});
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));
  constexpr int kThreads = 12;  // more than the kept rooms
  // Set before any thread starts, because the field is not atomic and the exports read it without
  // a lock.
  meeting.expected = kThreads;
  std::vector<std::int32_t> answers(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back(
        [&, i] { binding.QueryInteger(binding.LatchedPath(), nullptr, "MemorySizeInMByte", 0, &answers[i]); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(meeting.most.load(), kThreads) << "queries inside the library at the same moment";
  EXPECT_EQ(answers, std::vector<std::int32_t>(kThreads, 7));
  EXPECT_EQ(Loader().frees, Loader().loads);
}

TEST_F(BindingTest, StuckQueryDelaysNoOtherThreadsQuery) {
  using platform::hosted::AsExport;
  platform::hosted::AddFakeLibrary(kPath, {{"KTZADC_GetValueInteger", AsExport(&MeetInside)}});
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));
  // One is reached by whoever is inside, so the other queries do not wait for company and only the
  // held one stays.
  meeting.expected = 1;
  // Must be set before the thread starts, or its query could pass through without being held.
  meeting.holdStuck = true;
  std::int32_t stuckAnswer = 0;
  std::thread stuck([&] {
    binding.QueryInteger(binding.LatchedPath(), reinterpret_cast<void*>(1), "MemorySizeInMByte", 0, &stuckAnswer);
  });
  while (!meeting.stuckInside.load()) std::this_thread::yield();
  // While it is stuck inside the library, others ask, and the latch answers.
  std::vector<std::int32_t> answers(4, 0);
  std::vector<std::thread> others;
  for (std::size_t i = 0; i < answers.size(); ++i)
    others.emplace_back(
        [&, i] { binding.QueryInteger(binding.LatchedPath(), nullptr, "MemorySizeInMByte", 0, &answers[i]); });
  // These joins return while the first query is still inside. A binding that made queries wait for
  // one another would hang here.
  for (std::thread& t : others) t.join();
  EXPECT_TRUE(meeting.holdStuck.load());
  EXPECT_EQ(answers, std::vector<std::int32_t>(4, 7));
  // The latch has to answer as well while a query is inside the library.
  EXPECT_TRUE(binding.LatchPath(kPath.c_str()));
  // Has to come before the join, as the held query spins until this is cleared.
  meeting.holdStuck = false;
  stuck.join();
  EXPECT_EQ(stuckAnswer, 7);
}

// A fault inside the library from which the host recovers: control leaves
// through the module's frames without running any of their destructors, as a
// Windows exception caught by the host does.
std::jmp_buf recovery;
// Makes the setjmp in FaultingQuery return 1; the binding's code after the export call never runs.
std::int32_t FaultAway(void*, const char*, std::uint32_t, void*) { std::longjmp(recovery, 1); }
std::int32_t AnswerFive(void*, const char*, std::uint32_t, void* destination) {
  const std::int32_t answer = 5;
  std::memcpy(destination, &answer, sizeof answer);
  return 0;
}

// The host recovers where it asked from: each fault's room is taken back by
// the next claim of that thread, so the address space stays as it was.
[[gnu::noinline]] bool FaultingQuery(OptionLibraryBinding& binding) {
  // setjmp gives 0 when called directly and 1 when the fault jumps back. The query is made from
  // this same function because the jump is valid only while the frame that called setjmp is still
  // active.
  if (setjmp(recovery) != 0) return true;
  std::uint16_t flag = 0;
  // Does not return if the export faults, so the `false` below means that the jump never happened.
  binding.QueryBoolean(binding.LatchedPath(), nullptr, "HardDisk", 0, &flag);
  return false;
}

TEST_F(BindingTest, FaultsSkippingTheCleanupStrandNoRoomForGoodAndTheDetachFreesEveryRoom) {
  using platform::hosted::AsExport;
  platform::hosted::AddFakeLibrary(
      kPath, {{"KTZADC_GetValueBoolean", AsExport(&FaultAway)}, {"KTZADC_GetValueInteger", AsExport(&AnswerFive)}});
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));
  const std::size_t before = platform::hosted::Reservations();
  // Enough faults that a single room lost for each would show in the reservation count at once and
  // pile up visibly.
  constexpr int kFaults = 10000;
  std::size_t afterFirst = 0;
  for (int fault = 1; fault <= kFaults; ++fault) {
    // Leaves a claimed room and a loaded library behind each time, since the cleanup of both is
    // skipped.
    ASSERT_TRUE(FaultingQuery(binding)) << "the fault did not leave the query";
    // Each later query, on this thread and, now and then, another, gets its answer.
    std::int32_t here = 0, there = 5;
    ASSERT_EQ(binding.QueryInteger(binding.LatchedPath(), nullptr, "MemorySizeInMByte", 0, &here), 0) << fault;
    // True for faults 1, 1001, 2001 and so on up to 9001. The first of them falls before the count
    // is recorded, so whatever the other thread's query needs is already in it.
    if (fault % 1000 == 1)
      std::thread([&] { binding.QueryInteger(binding.LatchedPath(), nullptr, "MemorySizeInMByte", 0, &there); }).join();
    ASSERT_EQ(here, 5) << fault;
    ASSERT_EQ(there, 5) << fault;
    if (fault == 1) afterFirst = platform::hosted::Reservations();
    ASSERT_EQ(platform::hosted::Reservations(), afterFirst) << "after fault " << fault;
  }
  // The integer queries free what they load, so just the faulted ones remain. Rooms are taken back
  // after a fault, loads are not.
  EXPECT_EQ(platform::hosted::OutstandingLoads(kPath), kFaults) << "one load per fault";
  EXPECT_LE(afterFirst - before, 2u) << "the stranded room and the one the later queries took";
  // The fixture releases once more after the test, so releasing when there is nothing left has to
  // be harmless.
  ReleaseOptionLibraryScratch();
  EXPECT_EQ(platform::hosted::Reservations(), before) << "the detach gives back every room";
}

// A library whose `faulting` export faults and whose integer export notes
// where it wrote its 4 bytes: the path latched, nothing asked yet.
template <typename Export>
void InstallFaultingLibrary(OptionLibraryBinding& binding, const char* faultingExport, Export faulting) {
  using platform::hosted::AsExport;
  room = RoomLibrary{};
  room.writes = 4;
  platform::hosted::AddFakeLibrary(
      kPath, {{faultingExport, AsExport(faulting)}, {"KTZADC_GetValueInteger", AsExport(&WriteIntoDestination)}});
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));
}

// A thread whose query faulted and which never claims again leaves its room
// stranded for the others; the detach still finds it.
TEST_F(BindingTest, RoomStrandedByAnotherThreadIsLeftAloneUntilTheDetach) {
  InstallFaultingLibrary(binding, "KTZADC_GetValueBoolean", &FaultAway);
  const std::size_t before = platform::hosted::Reservations();
  std::uint8_t* stranded = nullptr;
  std::thread([&] {
    ASSERT_TRUE(FaultingQuery(binding));
    stranded = ProcessOptionLibraryScratch().Room();
  }).join();
  ASSERT_NE(stranded, nullptr);
  for (int query = 0; query < 3; ++query) {
    std::int32_t number = 0;
    ASSERT_EQ(binding.QueryInteger(binding.LatchedPath(), nullptr, "MemorySizeInMByte", 0, &number), 0);
  }
  ASSERT_EQ(room.destinations.size(), 3u);
  for (void* destination : room.destinations) EXPECT_NE(destination, stranded) << "a room another thread holds";
  EXPECT_EQ(platform::hosted::Reservations(), before + 2);
  ReleaseOptionLibraryScratch();
  EXPECT_EQ(platform::hosted::Reservations(), before);
}

// A fiber runs on a stack of its own, the thread staying the same: what a
// query left claimed on one stack, a claim on another never takes, from
// wherever on its own stack it asks; a later claim on the first stack does.
TEST_F(BindingTest, RoomStrandedOnOneStackIsTakenBackOnThatStackAlone) {
  InstallFaultingLibrary(binding, "KTZADC_GetValueBoolean", &FaultAway);
  const std::size_t before = platform::hosted::Reservations();
  const std::uintptr_t fiberStack = platform::CurrentStackBase() + (std::uintptr_t{1} << 30);
  std::int32_t number = 0;
  platform::hosted::SetStackBaseForThisThread(fiberStack);
  ASSERT_TRUE(FaultingQuery(binding));
  std::uint8_t* const stranded = ProcessOptionLibraryScratch().Room();
  platform::hosted::SetStackBaseForThisThread(0);  // the thread's own stack, asking from the same frame
  ASSERT_EQ(binding.QueryInteger(binding.LatchedPath(), nullptr, "MemorySizeInMByte", 0, &number), 0);
  platform::hosted::SetStackBaseForThisThread(fiberStack);
  ASSERT_EQ(binding.QueryInteger(binding.LatchedPath(), nullptr, "MemorySizeInMByte", 0, &number), 0);
  platform::hosted::SetStackBaseForThisThread(0);
  ASSERT_EQ(room.destinations.size(), 2u);
  EXPECT_NE(room.destinations[0], stranded) << "another stack's room, taken while its query may still run";
  EXPECT_EQ(room.destinations[1], stranded) << "taken back on the stack that left it";
  EXPECT_EQ(platform::hosted::Reservations(), before + 2);
}

// The answer so far, then a fault: what a thread that ends after it leaves.
std::int32_t WriteThenFault(void*, const char*, std::uint32_t, void* destination) {
  std::memcpy(destination, "community-of-an-ended-thread", 29);
  std::longjmp(recovery, 1);
}

[[gnu::noinline]] bool FaultingTextQuery(OptionLibraryBinding& binding) {
  if (setjmp(recovery) != 0) return true;
  char field[32];
  binding.QueryString(binding.LatchedPath(), nullptr, "_KTZADC_CommunityName", 0, field, sizeof field);
  return false;
}

// What a thread's detach does for the stack it ends on, and for no other.
TEST_F(BindingTest, ThreadDetachTakesBackWhatItsStackLeftWipedAndNothingElse) {
  InstallFaultingLibrary(binding, "KTZADC_GetValueString", &WriteThenFault);
  const std::size_t before = platform::hosted::Reservations();
  std::uint8_t* stranded = nullptr;
  std::atomic<int> step{0};
  std::thread ending([&] {
    ASSERT_TRUE(FaultingTextQuery(binding));
    stranded = ProcessOptionLibraryScratch().Room();
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
    ReleaseOptionLibraryRoomsOfThisStack();  // as its detach does
  });
  while (step.load() != 1) std::this_thread::yield();
  std::thread([] { ReleaseOptionLibraryRoomsOfThisStack(); }).join();  // another thread's end
  std::int32_t number = 0;
  ASSERT_EQ(binding.QueryInteger(binding.LatchedPath(), nullptr, "MemorySizeInMByte", 0, &number), 0);
  step = 2;
  ending.join();
  ASSERT_EQ(binding.QueryInteger(binding.LatchedPath(), nullptr, "MemorySizeInMByte", 0, &number), 0);
  ASSERT_EQ(room.destinations.size(), 2u);
  EXPECT_NE(room.destinations[0], stranded) << "taken from a thread that had not ended";
  EXPECT_EQ(room.destinations[1], stranded) << "not taken back when its thread ended";
  EXPECT_EQ(std::count(stranded, stranded + OptionLibraryScratch::kAnswerRoom, 0), OptionLibraryScratch::kAnswerRoom)
      << "the ended thread's text stays";
  EXPECT_EQ(platform::hosted::Reservations(), before + 2);
}

// A record copied whole: its text, zeros, then another text further on.
std::int32_t WriteRecordWithAGap(void*, const char*, std::uint32_t, void* destination) {
  auto* out = static_cast<char*>(destination);
  std::memcpy(out, "abc", 4);
  std::memcpy(out + 3000, "community", 10);
  std::memcpy(out + platform::kPageSize - 1, "x", 1);
  return 0;
}

TEST_F(BindingTest, WhatTheLibraryWroteBehindZerosInTheFirstPageIsWipedToo) {
  using platform::hosted::AsExport;
  platform::hosted::AddFakeLibrary(kPath, {{"KTZADC_GetValueString", AsExport(&WriteRecordWithAGap)}});
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));
  char field[16];
  ASSERT_EQ(binding.QueryString(binding.LatchedPath(), nullptr, "_KTZADC_NetworkAddress", 0, field, sizeof field), 0);
  EXPECT_STREQ(field, "abc");
  const std::uint8_t* kept = ProcessOptionLibraryScratch().Room();
  EXPECT_EQ(std::count(kept, kept + OptionLibraryScratch::kAnswerRoom, 0), OptionLibraryScratch::kAnswerRoom);
}

// Claims that race for one free slot, each pausing between its look and its
// claim: each query still has a room of its own.
std::int32_t AnswerAfterOthersArrive(void*, const char*, std::uint32_t, void* destination) {
  // Nothing lowers this count within a round, so waiting on it directly cannot miss the moment
  // when all have arrived. In return the test has to set it back to zero before each round.
  meeting.inside.fetch_add(1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (meeting.inside.load() < meeting.expected && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  std::int32_t answer = 0;
  std::memcpy(&answer, destination, sizeof answer);  // the caller's value the room was filled with
  // Leaves time between the two reads for another query to write, should it have been given the
  // same room.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::int32_t after = 0;
  std::memcpy(&after, destination, sizeof after);
  // A query of thread 3 finds 3, reads 3 again and answers 1003. If another query had written 1005
  // in between, the reads would differ and the answer would be -1.
  answer = answer == after ? answer + 1000 : -1;  // another query wrote into this room meanwhile: -1
  std::memcpy(destination, &answer, sizeof answer);
  return 0;
}

// `threads` integer queries at once, query i starting from the caller's value i.
std::vector<std::int32_t> QueriesOnThreads(OptionLibraryBinding& binding, int threads) {
  std::vector<std::int32_t> answers(threads);
  std::vector<std::thread> running;
  for (int i = 0; i < threads; ++i) {
    answers[i] = i;
    running.emplace_back(
        [&, i] { binding.QueryInteger(binding.LatchedPath(), nullptr, "MemorySizeInMByte", 0, &answers[i]); });
  }
  for (std::thread& t : running) t.join();
  return answers;
}

TEST_F(BindingTest, QueriesRacingForOneSlotNeverShareARoom) {
  using platform::hosted::AsExport;
  platform::hosted::AddFakeLibrary(kPath, {{"KTZADC_GetValueInteger", AsExport(&AnswerAfterOthersArrive)}});
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));
  constexpr int kThreads = 6;
  for (int round = 0; round < 5; ++round) {
    meeting.inside = 0;
    meeting.expected = kThreads;
    platform::hosted::MemorySwitches().interleaveClaims = true;
    const std::vector<std::int32_t> answers = QueriesOnThreads(binding, kThreads);
    platform::hosted::MemorySwitches().interleaveClaims = false;
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(answers[i], i + 1000) << "round " << round << ", thread " << i;
  }
}

// One query more than the scratch keeps rooms for: the last takes a slot page
// of its own, and the detach gives that page and its room back as well.
TEST_F(BindingTest, TheDetachGivesBackSlotPagesAndTheirRoomsToo) {
  using platform::hosted::AsExport;
  platform::hosted::AddFakeLibrary(kPath, {{"KTZADC_GetValueInteger", AsExport(&AnswerAfterOthersArrive)}});
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));
  const std::size_t before = platform::hosted::Reservations();
  constexpr int kThreads = OptionLibraryScratch::kKeptRooms + 1;
  meeting.inside = 0;
  meeting.expected = kThreads;
  const std::vector<std::int32_t> answers = QueriesOnThreads(binding, kThreads);
  for (int i = 0; i < kThreads; ++i) ASSERT_EQ(answers[i], i + 1000) << "thread " << i;
  ASSERT_EQ(meeting.inside.load(), kThreads);
  // Nine rooms and the page that holds the ninth's slot.
  EXPECT_EQ(platform::hosted::Reservations(), before + kThreads + 1);
  ReleaseOptionLibraryScratch();
  EXPECT_EQ(platform::hosted::Reservations(), before) << "the detach gives back every room and slot page";
}

TEST_F(BindingTest, RoomEndsInItsTrailingGuardWhereverTheLibraryWrites) {
  InstallRoomLibrary();
  ASSERT_TRUE(binding.LatchPath(kPath.c_str()));
  room.writes = 4;
  std::int32_t number = 0;
  ASSERT_EQ(binding.QueryInteger(binding.LatchedPath(), nullptr, "MemorySizeInMByte", 0, &number), 0);
  const std::uint8_t* const start = ProcessOptionLibraryScratch().Room();
  ASSERT_NE(start, nullptr);
  using platform::hosted::PageAccess;
  // The first byte behind the room, one well inside the guard and the guard's last byte, so a
  // library that skips ahead before writing is stopped as well as one that runs on byte by byte.
  for (std::size_t offset : {OptionLibraryScratch::kAnswerRoom, std::size_t{160 * 1024},
                             OptionLibraryScratch::kAnswerRoom + OptionLibraryScratch::kTrailingGuard - 1})
    EXPECT_EQ(platform::hosted::AccessAt(start + offset), PageAccess::kNoAccess) << offset;
}

// A path on the last bytes of a readable page, with no access behind it.
class PageEndPath {
 public:
  explicit PageEndPath(const std::string& text) {
    // Both pages are reserved without access and only the first is then committed for reading and
    // writing, so the page behind the text is certain to fault.
    base = static_cast<char*>(
        platform::VirtualAlloc(nullptr, 2 * platform::kPageSize, platform::kMemReserve, platform::kPageNoAccess));
    platform::VirtualAlloc(base, platform::kPageSize, platform::kMemCommit, platform::kPageReadWrite);
    // Places the last character on the last readable byte. Whoever looks for the terminator has to
    // touch the next page.
    path = base + platform::kPageSize - text.size();
    std::memcpy(path, text.data(), text.size());
  }
  // A release takes the base address of the reservation and a size of zero, and gives back both
  // pages together.
  ~PageEndPath() { platform::VirtualFree(base, 0, platform::kMemRelease); }
  // A copy would release the same reservation a second time.
  PageEndPath(const PageEndPath&) = delete;
  PageEndPath& operator=(const PageEndPath&) = delete;
  char* base;
  char* path;
};

TEST_F(BindingTest, PathRunningIntoAPageNobodyMayReadIsRefused) {
  struct Case {
    const char* name;
    // With a path latched first, the comparison matches every character and only the missing
    // terminator can decide, which is the step that reads across the page end.
    const char* latchedFirst;  // null: nothing latched
    std::string unterminated;
  };
  const Case cases[] = {
      {"nothing latched yet", nullptr, kPath},
      {"the latched path without its terminator", kPath.c_str(), kPath},
      {"a one-letter latched path without its terminator", "C", "C"},
  };
  for (const Case& c : cases) {
    OptionLibraryBinding fresh;
    if (c.latchedFirst != nullptr) {
      ASSERT_TRUE(fresh.LatchPath(c.latchedFirst)) << c.name;
    }
    const PageEndPath page(c.unterminated);
    // The latch must come back with a refusal: the read that faults may not reach the caller, and
    // the characters read before it may not count as a path.
    EXPECT_FALSE(fresh.LatchPath(page.path)) << c.name;
    EXPECT_EQ(std::string(fresh.LatchedPath()), c.latchedFirst != nullptr ? c.latchedFirst : "") << c.name;
    // Overwrites the last character, so the text is one shorter and ends inside the readable page:
    // kPath without its final 'l', and "C" becomes empty.
    page.path[c.unterminated.size() - 1] = '\0';  // the same bytes, ended: read as usual
    // The shortened text is accepted only where nothing was latched. Elsewhere it differs from the
    // latched path and is refused, the empty one included.
    EXPECT_EQ(fresh.LatchPath(page.path), c.latchedFirst == nullptr) << c.name;
  }
}

}  // namespace
}  // namespace dezariz::test
