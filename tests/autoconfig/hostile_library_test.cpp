// Request 1003 through the real export against the hostile option library
// (bin/option-library-hostile/qdpscssx.dll): answers far longer than their
// fields, writes past the destination, values out of range, successes that
// write nothing, failures that write all the same. The host's record lies
// between guard bytes; each case ends with the record exactly as the rules say
// and no other byte changed, or, for an answer past the 64 KiB room, with an
// access violation inside the library at the page behind the room.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/autoconfig/wine_support.h"

namespace dezariz::test {
namespace {

// Size in bytes of the buffer the library writes each answer into. A text of 65,535 characters
// plus its terminator is 65,536 bytes and fills it exactly; one character more puts the terminator
// at offset 0x10000, the first byte behind it.
constexpr std::size_t kRoom = 0x10000;

// What one request must leave in the host's record. The pairs are in the order the module appends
// them. The two texts differ in what nullopt means because a failed address query leaves its field
// alone, while a failed community query clears the first byte of its field.
struct Expected {
  Pairs pairs;
  std::optional<std::string> address;    // nullopt: the field keeps the host's bytes
  std::optional<std::string> community;  // nullopt: cleared, its first byte 0
  // Has no state for "no answer": a version query that fails, or succeeds without writing, must
  // leave 0 here.
  std::int32_t version;
};

// The module's one room: the same committed 64 KiB for every answer, with no
// access before or behind it, on no thread's stack and in no module's image.
::testing::AssertionResult ReceivedInTheRoom(const std::vector<HostileCall>& calls) {
  // Without this check an empty list would pass as "no call went elsewhere", and front() on an
  // empty vector is undefined.
  if (calls.empty()) return ::testing::AssertionFailure() << "the library was not asked";
  const auto* room = static_cast<const std::uint8_t*>(calls.front().destination);
  // The first call's destination stands for the room; the memory checks below run once, on that
  // address, so each later call has to match it.
  for (const HostileCall& c : calls)
    if (c.destination != room) return ::testing::AssertionFailure() << c.valueName << " went elsewhere";
  MEMORY_BASIC_INFORMATION inside = {}, before = {}, behind = {};
  // VirtualQuery describes the run of pages with equal attributes that starts at the page asked
  // about. A base equal to the room and a size of exactly kRoom therefore prove both that the room
  // begins on a page and that it ends where its neighbour differs.
  VirtualQuery(room, &inside, sizeof inside);
  // One byte before the room lies in the page ahead of it; room + kRoom, below, is the first byte
  // of the page behind it.
  VirtualQuery(room - 1, &before, sizeof before);
  VirtualQuery(room + kRoom, &behind, sizeof behind);
  if (inside.BaseAddress != room || inside.RegionSize != kRoom || inside.State != MEM_COMMIT ||
      inside.Protect != PAGE_READWRITE)
    return ::testing::AssertionFailure() << "the room is not 64 KiB of committed read/write pages";
  // A neighbour that is free or only reserved faults as surely as a PAGE_NOACCESS one, so only a
  // committed page with some access counts as touchable.
  for (const MEMORY_BASIC_INFORMATION* edge : {&before, &behind})
    if (edge->State == MEM_COMMIT && edge->Protect != PAGE_NOACCESS)
      return ::testing::AssertionFailure() << "a page beside the room can be touched";
  // These are the limits of the calling thread's stack. The upper one is exclusive, hence the
  // half-open comparison.
  ULONG_PTR stackLow = 0, stackHigh = 0;
  GetCurrentThreadStackLimits(&stackLow, &stackHigh);
  if (reinterpret_cast<ULONG_PTR>(room) >= stackLow && reinterpret_cast<ULONG_PTR>(room) < stackHigh)
    return ::testing::AssertionFailure() << "the room is on the stack";
  HMODULE owner = nullptr;
  // The lookup by address succeeds only for an address inside a loaded module, so success is the
  // failing case here. The reference count is left unchanged, so there is no handle to free.
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<const char*>(room), &owner))
    return ::testing::AssertionFailure() << "the room lies in a module's image";
  return ::testing::AssertionSuccess();
}

// Keeps the record and the calls of one request together, so that both can be checked after the
// module has returned.
struct Outcome {
  HostRecord record;
  std::vector<HostileCall> calls;
};

// Sends one request and fills run with what it left behind. It checks nothing itself; the callers
// decide what the record and the calls must look like.
void RunRequest(const FreshModule& module, const HostileLibrary& library, const std::string& description,
                Outcome* run) {
  AutoConfigRequest request = {};
  request.size = sizeof request;
  // A named local, because the request holds only the raw pointer: the string has to live until
  // Call returns.
  const std::string path = HostileLibrary::Path();
  request.libraryPath = path.c_str();
  // The description travels as the host context, so each request carries the answers it wants and
  // the library needs no other setup. The cast only drops const to fit the field's type.
  request.hostContext = const_cast<char*>(description.c_str());
  // Reset comes before the call and Calls after it, so that the calls of an earlier case are not
  // taken for this one's.
  library.Reset();
  module.Call(1003, 8742, &request, run->record.result());
  run->calls = library.Calls();
}

// Every byte of the record and its guards: as the host left it but for the fields the rules name.
void ExpectRecord(const HostRecord& record, const Expected& e, const char* name) {
  // The expectation starts as a copy of the host's own bytes, guards included. A byte not named
  // below must therefore keep its value, and the pointers inside the record are compared along
  // with the rest.
  std::vector<std::uint8_t> expected(record.host, record.host + sizeof record.host);
  const auto put = [&](std::size_t offset, const void* bytes, std::size_t n) {
    // Offsets count from the start of the record, which lies behind 16 guard bytes: offset 58 of
    // the record is expected[74].
    std::memcpy(&expected[16 + offset], bytes, n);
  };
  const std::int32_t count = static_cast<std::int32_t>(e.pairs.size());
  put(0, &count, 4);
  // The terminator is written as well, and whatever lies behind it stays the host's. The longest
  // address, 41 characters and a terminator, covers offsets 16 to 57; the longest community name,
  // 33 and a terminator, covers 58 to 91, right up to the version at 92.
  if (e.address) put(16, e.address->c_str(), e.address->size() + 1);
  if (e.community)
    put(58, e.community->c_str(), e.community->size() + 1);
  else
    expected[16 + 58] = 0;
  // The version is expected in each case, failed queries included, so these four bytes are never
  // left as the host's.
  put(92, &e.version, 4);
  // EXPECT rather than ASSERT, so that one run lists each wrong byte. The printed offset is
  // relative to the record: the front guard shows up as -16 to -1.
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(record.bytes[i], expected[i]) << name << ": byte " << static_cast<long>(i) - 16 << " of the record";

  Pairs pairs;
  // The bound comes from the expectation, not from the count the module wrote, and stops at the
  // four pairs the host has room for.
  for (int i = 0; i < count && i < 4; ++i) pairs.emplace_back(record.pairs[i].keyword, record.pairs[i].option);
  EXPECT_EQ(pairs, e.pairs) << name;
  // Slots past the expected count must still be null; a pair written there without being counted
  // would otherwise go unnoticed.
  for (int i = count; i < 4; ++i)
    EXPECT_TRUE(record.pairs[i].keyword == nullptr && record.pairs[i].option == nullptr) << name << ": pair " << i;
}

// One request: the description says how the library answers, expected what must come of it, and
// name labels the failures.
struct Case {
  const char* name;
  std::string description;
  Expected expected;
};

// Every case against one module, as a host that keeps asking: the path is latched once.
void ExpectEachCase(std::initializer_list<Case> cases) {
  // Locals are destroyed in reverse order, so this object outlives the module declared after it.
  const HostileLibrary library;
  ASSERT_TRUE(library.Loaded()) << HostileLibrary::Path();
  FreshModule module;
  ASSERT_TRUE(module.Loaded());
  // The module stays the same but each case gets a new record, so an expectation never depends on
  // what an earlier case left in the host's memory.
  for (const Case& c : cases) {
    Outcome run;
    RunRequest(module, library, c.description, &run);
    ExpectRecord(run.record, c.expected, c.name);
    EXPECT_TRUE(ReceivedInTheRoom(run.calls)) << c.name;
  }
}

// What a well-behaved library answers for the printer of the descriptions below.
const Expected kWellBehaved = {.pairs = kAllFitted, .address = "192.0.2.41", .community = "public", .version = 2};

// Changes only the two texts of the well-behaved answer. The pairs and the version stay expected
// as they were, which shows that an overlong text disturbs no other answer.
Expected WithTexts(std::string address, std::string community) {
  Expected e = kWellBehaved;
  e.address = std::move(address);
  e.community = std::move(community);
  return e;
}

// The lengths lie on both sides of 1,024, far beyond the fields, and at the limit of the room,
// where 65,535 characters and a terminator still fit. Unterminated answers are cut in the same
// way: 34 bytes of 0x63 are one more than the community field can hold beside its terminator, so
// 33 remain. Where a terminator does come early, the text ends there and the junk behind it must
// not reach the record.
TEST(HostileLibrary, LongTextsAreCutToTheirFields) {
  // The longest texts the fields can hold: 42 and 34 bytes, each less one for the terminator.
  const std::string a41(41, 'a'), c33(33, 'c');
  ExpectEachCase({
      {.name = "a well-behaved printer", .description = Description({}), .expected = kWellBehaved},
      {.name = "texts of 1,023 characters",
       .description =
           Description({{"_KTZADC_NetworkAddress", "text 1023 a"}, {"_KTZADC_CommunityName", "text 1023 c"}}),
       .expected = WithTexts(a41, c33)},
      {.name = "texts of 1,024 characters",
       .description =
           Description({{"_KTZADC_NetworkAddress", "text 1024 a"}, {"_KTZADC_CommunityName", "text 1024 c"}}),
       .expected = WithTexts(a41, c33)},
      {.name = "texts of 4,000 characters",
       .description =
           Description({{"_KTZADC_NetworkAddress", "text 4000 a"}, {"_KTZADC_CommunityName", "text 4000 c"}}),
       .expected = WithTexts(a41, c33)},
      {.name = "texts that fill the whole room",
       .description =
           Description({{"_KTZADC_NetworkAddress", "text 65535 a"}, {"_KTZADC_CommunityName", "text 65535 c"}}),
       .expected = WithTexts(a41, c33)},
      {.name = "texts without a terminator",
       .description =
           Description({{"_KTZADC_NetworkAddress", "bytes 5000 0x61"}, {"_KTZADC_CommunityName", "bytes 34 0x63"}}),
       .expected = WithTexts(a41, c33)},
      {.name = "short texts with junk behind their terminator",
       .description = Description({{"_KTZADC_NetworkAddress", "text 8 q bytes 3000 0x55"},
                                   {"_KTZADC_CommunityName", "text 2 z bytes 60 0x55"}}),
       .expected = WithTexts("qqqqqqqq", "zz")},
  });
}

// Junk behind a number must not change it: a tray count of 3 followed by 0xCC bytes still reads as
// 3, and a disk value of 0 followed by 0x01 bytes still reads as no disk. Where the junk is the
// number, it is taken as it comes: four bytes of 0x03 make 0x03030303, which is not 3 and gives
// "None", while 0x41414141 is far above 1280 and gives "256Meg", yet is passed on unchanged as the
// version.
TEST(HostileLibrary, NumbersAreReadAtTheirWidthWhateverTheyHold) {
  // The out-of-range cases fix how values are judged. Memory is signed, so 0x80000000 is negative
  // and falls to "256Meg", as 0x7FFFFFFF does for being too large. Duplex and hard disk count as
  // present for a value that is not zero, 0x8000 included. A tray count of 0x100000003 keeps its
  // low 32 bits, which are 3, and gives "1TrayModule".
  ExpectEachCase({
      {.name = "numbers with junk behind them",
       .description = Description({{"DuplexModule", "bytes 60 0x01"},
                                   {"NumberOfInputTray", "value 3 bytes 56 0xCC"},
                                   {"MemorySizeInMByte", "value 768 bytes 56 0xFF"},
                                   {"HardDisk", "value 0 bytes 58 0x01"},
                                   {"RamDisk", "value 0 bytes 60 0x07"},
                                   {"_KTZADC_SNMPVersion", "value 1 bytes 60 0xEE"}}),
       .expected = {.pairs = {{"QDDuplexOption", "True"},
                              {"QDPaperTrayConfiguration", "1TrayModule"},
                              {"InstalledMemory", "768Meg"},
                              {"QDHardDisk", "False"}},
                    .address = "192.0.2.41",
                    .community = "public",
                    .version = 1}},
      {.name = "numbers that are nothing but junk",
       .description = Description({{"DuplexModule", "bytes 60 0x00"},
                                   {"NumberOfInputTray", "bytes 4 0x03"},
                                   {"MemorySizeInMByte", "bytes 60 0x41"},
                                   {"_KTZADC_SNMPVersion", "bytes 60 0x41"}}),
       .expected = {.pairs = {{"QDDuplexOption", "False"},
                              {"QDPaperTrayConfiguration", "None"},
                              {"InstalledMemory", "256Meg"},
                              {"QDHardDisk", "True"}},
                    .address = "192.0.2.41",
                    .community = "public",
                    .version = 0x41414141}},
      {.name = "values out of range",
       .description = Description({{"DuplexModule", "value 0xFFFF"},
                                   {"NumberOfInputTray", "value -1"},
                                   {"MemorySizeInMByte", "value 0x80000000"},
                                   {"HardDisk", "value 0x8000"},
                                   {"_KTZADC_SNMPVersion", "value -1"}}),
       .expected = {.pairs = {{"QDDuplexOption", "True"},
                              {"QDPaperTrayConfiguration", "None"},
                              {"InstalledMemory", "256Meg"},
                              {"QDHardDisk", "True"}},
                    .address = "192.0.2.41",
                    .community = "public",
                    .version = -1}},
      {.name = "more values out of range",
       .description = Description({{"NumberOfInputTray", "value 0x100000003"},
                                   {"MemorySizeInMByte", "value 0x7FFFFFFF"},
                                   {"_KTZADC_SNMPVersion", "value 0x7FFFFFFF"}}),
       .expected = {.pairs = {{"QDDuplexOption", "True"},
                              {"QDPaperTrayConfiguration", "1TrayModule"},
                              {"InstalledMemory", "256Meg"},
                              {"QDHardDisk", "True"}},
                    .address = "192.0.2.41",
                    .community = "public",
                    .version = 0x7FFFFFFF}},
  });
}

// Success and failure lead to different records even when no usable value arrives. A success that
// wrote nothing reads as zero or as an empty text, so the memory pair appears as "256Meg" and the
// address field gets a terminator. After a failure the memory pair is left out, while duplex,
// trays and hard disk still get their negative pair.
TEST(HostileLibrary, AnswersThatWroteNothingOrFailedCountAsNone) {
  // What a failed query wrote is ignored: a version of 9 with result 5 ends as 0. A failed address
  // also stops the option queries, hence the empty pair list. In the last case only the address
  // answers, so the negative pairs show that collection went on after it.
  ExpectEachCase({
      {.name = "successes that write nothing",
       .description = Description({{"_KTZADC_NetworkAddress", ""},
                                   {"_KTZADC_CommunityName", ""},
                                   {"_KTZADC_SNMPVersion", ""},
                                   {"DuplexModule", ""},
                                   {"NumberOfInputTray", ""},
                                   {"MemorySizeInMByte", ""},
                                   {"HardDisk", ""},
                                   {"RamDisk", ""}}),
       .expected = {.pairs = {{"QDDuplexOption", "False"},
                              {"QDPaperTrayConfiguration", "None"},
                              {"InstalledMemory", "256Meg"},
                              {"QDHardDisk", "False"}},
                    .address = "",
                    .community = "",
                    .version = 0}},
      {.name = "texts that fail after writing",
       .description = Description({{"_KTZADC_NetworkAddress", "text 4000 a result 7"},
                                   {"_KTZADC_CommunityName", "text 500 c result 3"},
                                   {"_KTZADC_SNMPVersion", "value 9 result 5"}}),
       .expected = {.pairs = {}, .address = std::nullopt, .community = std::nullopt, .version = 0}},
      {.name = "numbers that fail after writing",
       .description = Description({{"DuplexModule", "value 1 result 4"},
                                   {"NumberOfInputTray", "value 3 result 4"},
                                   {"MemorySizeInMByte", "value 768 result 1"},
                                   {"HardDisk", "value 1 result 2"},
                                   {"RamDisk", "value 1 bytes 60 0x01 result 6"}}),
       .expected =
           {.pairs = {{"QDDuplexOption", "False"}, {"QDPaperTrayConfiguration", "None"}, {"QDHardDisk", "False"}},
            .address = "192.0.2.41",
            .community = "public",
            .version = 2}},
      {.name = "only the address answers",
       .description = Description({{"_KTZADC_NetworkAddress", "text 60 b"}}, /*onlyChanges=*/true),
       .expected =
           {.pairs = {{"QDDuplexOption", "False"}, {"QDPaperTrayConfiguration", "None"}, {"QDHardDisk", "False"}},
            .address = std::string(41, 'b'),
            .community = std::nullopt,
            .version = 0}},
  });
}

// Only past the room: the library's own write faults at the first byte behind
// it. The child process reports where the fault was and who made it.
constexpr int kFaultExit = 77;
// A global because the handler receives nothing but the exception; it must be set before the
// handler is installed.
const void* roomSeen = nullptr;

// Turns the access violation into something the parent process can check: one line on stderr with
// the kind of access, its offset from the room and the module whose code made it, then a fixed
// exit code.
LONG CALLBACK ReportFault(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* r = info->ExceptionRecord;
  // Vectored handlers see other exceptions as well, including ones that are handled normally
  // further on; those are passed along untouched.
  if (r->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
  HMODULE faulting = nullptr;
  char path[MAX_PATH] = "no module";
  // ExceptionAddress is the instruction that faulted, not the memory it touched, so this names the
  // culprit's module. If the lookup fails, the text "no module" stays and the expected pattern
  // does not match.
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<const char*>(r->ExceptionAddress), &faulting))
    GetModuleFileNameA(faulting, path, MAX_PATH);
  // For an access violation, element 0 tells the kind of access, with 1 for a write, and element 1
  // holds the address that was touched.
  const auto target = static_cast<std::uintptr_t>(r->ExceptionInformation[1]);
  const auto room = reinterpret_cast<std::uintptr_t>(roomSeen);
  // The offset is unsigned: an access below the room wraps to a huge number and cannot pass for
  // 0x10000.
  std::fprintf(stderr, "%s at room+0x%llx by %s\n", r->ExceptionInformation[0] == 1 ? "write" : "read",
               static_cast<unsigned long long>(target - room), path);
  // TerminateProcess does not flush the C runtime's streams, so the line is pushed out first.
  std::fflush(stderr);
  // Ends the child on the spot, with no unwinding and no further handler, so the exit code is
  // certain to be this one.
  TerminateProcess(GetCurrentProcess(), kFaultExit);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Runs in the death test's child process. It needs two requests: the first finds the room, the
// second overruns it.
void RequestWithAnswerOf(std::size_t characters) {
  const HostileLibrary library;
  FreshModule module;
  // Where the room is, from a first request that behaves.
  Outcome first;
  RunRequest(module, library, Description({}), &first);
  // Returning without a fault makes the death test fail, which is the right result when the
  // library was never asked.
  if (first.calls.empty()) return;
  roomSeen = first.calls.front().destination;
  // Installed only once the room's address is known. Vectored handlers run before frame-based
  // ones, so the fault is reported before a handler further up the stack could take it.
  AddVectoredExceptionHandler(/*First=*/1, &ReportFault);
  Outcome run;
  RunRequest(module, library, Description({{"_KTZADC_NetworkAddress", "text " + std::to_string(characters) + " a"}}),
             &run);
  // Reached only if the overrun did not fault. The line then appears in the death test's output
  // and explains why the child did not exit as expected.
  std::fprintf(stderr, "the request returned\n");
}

// googletest runs suites whose names end in DeathTest before the others, hence the separate suite
// name.
TEST(HostileLibraryDeathTest, AnswersPastTheRoomFaultInsideTheLibrary) {
  // Both lengths fault at the same offset. With 65,536 characters the characters just fit and the
  // terminator is the first byte outside; with 100,000 it is a character that lands there.
  for (std::size_t characters : {std::size_t{65536}, std::size_t{100000}}) {
    // The pattern demands a write, the exact offset and the library's own file name, so a fault
    // elsewhere or made by the module does not pass. The dot after "hostile" stands for the path
    // separator.
    EXPECT_EXIT(RequestWithAnswerOf(characters), ::testing::ExitedWithCode(kFaultExit),
                "write at room\\+0x10000 by .*option-library-hostile.qdpscssx\\.dll")
        << characters << " characters";
  }
}

}  // namespace
}  // namespace dezariz::test
