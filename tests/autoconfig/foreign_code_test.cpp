// Request 1003 through the real export while the option library misbehaves
// as foreign code may (bin/option-library-hostile/qdpscssx.dll): it calls the
// module back from inside an answer, it faults or raises an exception that the
// host recovers from, it sleeps or hangs while other threads ask. After every
// one of these each later request, on any thread, gets its whole answer. And a
// host whose library path runs into memory nobody may read gets a refusal.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "autoconfig/option_library_scratch.h"
#include "tests/autoconfig/wine_support.h"

namespace dezariz::test {
namespace {

using Scratch = OptionLibraryScratch;

// A request 1003's answer, with the host's own pointer left out.
struct Answer {
  Pairs pairs;
  std::string address, community;
  std::int32_t version = -1;
  bool operator==(const Answer&) const = default;
};

// Copies the record into strings of its own, so the answer outlives the record. The loop stops at
// 4 pairs even if the count says more, and strnlen keeps the reads inside the two text fields when
// they hold no terminator.
Answer AnswerOf(const AutoConfigResult& result) {
  Answer a;
  for (int i = 0; i < result.pairCount && i < 4; ++i)
    a.pairs.emplace_back(result.pairs[i].keyword, result.pairs[i].option);
  a.address.assign(result.networkAddress, strnlen(result.networkAddress, sizeof result.networkAddress));
  a.community.assign(result.communityName, strnlen(result.communityName, sizeof result.communityName));
  a.version = result.snmpVersion;
  return a;
}

// GoogleTest prints both sides of a failed comparison through this operator.
std::ostream& operator<<(std::ostream& out, const Answer& a) {
  out << a.pairs.size() << " pairs,";
  for (const auto& [keyword, option] : a.pairs) out << " " << keyword << "=" << option;
  return out << ", address \"" << a.address << "\", community \"" << a.community << "\", version " << a.version;
}

// The answer to an unchanged description. Descriptions that only add a sleep, a hold or a
// call-back before the usual value must lead to it as well.
const Answer kWellBehavedAnswer = {kAllFitted, "192.0.2.41", "public", 2};

// The request keeps bare pointers into both strings, so they must stay alive and unchanged until
// the call returns. The description travels as the host context, which lets requests on different
// threads ask for different behaviour at the same time.
AutoConfigRequest RequestFor(const std::string& path, const std::string& description) {
  AutoConfigRequest request = {};
  request.size = sizeof request;
  request.libraryPath = path.c_str();
  request.hostContext = const_cast<char*>(description.c_str());
  return request;
}

// One request without recovery: outside a guarded call RecoverInGuardedCall passes a fault on.
// Descriptions that are meant to fault go through GuardedHost::Call instead.
Answer AutoConfigure(const FreshModule& module, const std::string& description) {
  const std::string path = HostileLibrary::Path();
  const AutoConfigRequest request = RequestFor(path, description);
  HostRecord record;
  module.Call(1003, 8742, &request, record.result());
  EXPECT_TRUE(record.GuardsIntact());
  return AnswerOf(*record.result());
}

// The join comes before the return, so the references the thread captured stay valid and the
// answer is complete when it is read.
Answer AutoConfigureOnAnotherThread(const FreshModule& module, const std::string& description) {
  Answer answer;
  std::thread([&] { answer = AutoConfigure(module, description); }).join();
  return answer;
}

// --- Call-backs ---------------------------------------------------------------------------

TEST(CallBack, LibraryAskingRequest1003FromInsideAnAnswerCompletesBothRequests) {
  // What the inner request is told, and so what it answers: another printer.
  const std::string inner = Description({{"_KTZADC_NetworkAddress", "literal 198.51.100.7"},
                                         {"NumberOfInputTray", "value 2"},
                                         {"MemorySizeInMByte", "value 768"}});
  // Address, trays and memory differ from the outer answer: 2 trays give "None" and 768 gives
  // "768Meg". If the two nested requests shared a room or a half-built result, one of the two
  // comparisons would show it.
  const Answer innerExpected = {{{"QDDuplexOption", "True"},
                                 {"QDPaperTrayConfiguration", "None"},
                                 {"InstalledMemory", "768Meg"},
                                 {"QDHardDisk", "True"}},
                                "198.51.100.7",
                                "public",
                                2};
  struct Case {
    const char* name;
    const char* valueName;
  };
  // One call-back from inside each of the three exports, and one more from the version query,
  // which comes at a later stage of the request.
  const Case cases[] = {
      {"string export", "_KTZADC_NetworkAddress"},
      {"boolean export", "DuplexModule"},
      {"integer export", "MemorySizeInMByte"},
      {"integer export, after the collector", "_KTZADC_SNMPVersion"},
  };
  const HostileLibrary library;
  ASSERT_TRUE(library.Loaded()) << HostileLibrary::Path();
  FreshModule module;
  ASSERT_TRUE(module.Loaded());
  int completed = 0;
  for (const Case& c : cases) {
    // The usual directives follow the word "callback", so the outer value is still answered
    // normally after the nested request. The text behind the dashes is the description for that
    // nested request.
    const std::string outer =
        Description({{c.valueName, "callback " + kWellBehaved.at(c.valueName)}}) + "----\n" + inner;
    library.Reset();
    EXPECT_EQ(AutoConfigure(module, outer), kWellBehavedAnswer) << c.name << ": the outer request";
    EXPECT_EQ(AnswerOf(library.Inner()), innerExpected) << c.name << ": the inner request";
    completed += AnswerOf(library.Inner()) == innerExpected;
  }
  // A plain request at the end shows that the nesting left nothing behind in the module.
  EXPECT_EQ(AutoConfigure(module, Description({})), kWellBehavedAnswer) << "afterwards";
  std::printf("call-backs: %d of %zu completed with both answers\n", completed, std::size(cases));
}

// --- A host that recovers from faults -----------------------------------------------------

// What the handler saw of the fault it recovered from.
struct Fault {
  DWORD code = 0;
  // Stays 0 for exceptions other than an access violation.
  std::uintptr_t target = 0;  // the address an access violation touched
  std::string module;         // the file the faulting code belongs to
};

// Set only while this thread is inside a guarded call. It is per thread because the handler serves
// the whole process but runs on the thread that faulted, and a jump may only go to a frame of that
// same thread.
thread_local std::jmp_buf* recoveryPoint = nullptr;
// Keeps its value until the next recovered fault on this thread, so it says something about a call
// only if that call returned true.
thread_local Fault lastFault;

// As a host that guards its plug-in calls: back to the guarded call, with an
// unwinding longjmp through every frame in between.
LONG CALLBACK RecoverInGuardedCall(EXCEPTION_POINTERS* info) {
  // A fault outside a guarded call has no frame to go back to and is left to the other handlers.
  if (recoveryPoint == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  const EXCEPTION_RECORD* r = info->ExceptionRecord;
  lastFault = Fault{r->ExceptionCode, 0, "no module"};
  // For an access violation the second information word is the address touched; the first tells
  // reading from writing.
  if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION)
    lastFault.target = static_cast<std::uintptr_t>(r->ExceptionInformation[1]);
  HMODULE faulting = nullptr;
  char path[MAX_PATH] = {};
  // The flags look the module up by an address inside it and leave its reference count alone. A
  // counted lookup would add one load for each fault and spoil the count in FreeLeakedLoads.
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<const char*>(r->ExceptionAddress), &faulting) &&
      GetModuleFileNameA(faulting, path, MAX_PATH) != 0)
    lastFault.module = path;
  std::jmp_buf* point = recoveryPoint;
  // Cleared before the jump, so that a later fault cannot jump to a frame that has already
  // returned.
  recoveryPoint = nullptr;
  std::longjmp(*point, 1);
}

// Registers the handler for as long as the object lives. Vectored handlers run before frame-based
// ones, and this one does not filter by code, so even an exception that the called code would
// catch itself ends the guarded call. Copying is ruled out because two objects would remove the
// same handler.
class GuardedHost {
 public:
  GuardedHost() : handler(AddVectoredExceptionHandler(/*First=*/1, &RecoverInGuardedCall)) {}
  ~GuardedHost() { RemoveVectoredExceptionHandler(handler); }
  GuardedHost(const GuardedHost&) = delete;
  GuardedHost& operator=(const GuardedHost&) = delete;

  // True when the call faulted and was recovered from.
  bool Call(const FreshModule& module, const AutoConfigRequest& request, void* result) {
    std::jmp_buf point;
    // setjmp returns 0 the first time and 1 when the handler jumps back. The buffer lies in this
    // frame, which must still be active at the jump, so the call has to be made from here.
    if (setjmp(point) != 0) return true;
    recoveryPoint = &point;
    module.Call(1003, 8742, &request, result);
    // The buffer dies with this frame, so the pointer to it must not stay set after a normal
    // return.
    recoveryPoint = nullptr;
    return false;
  }

 private:
  void* handler;
};

// A host record whose network address lies on a read-only page: the module's
// own copy of the address faults, after the library has answered.
class ReadOnlyAddressRecord {
 public:
  ReadOnlyAddressRecord() {
    pages = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, 2 * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    // Places the record across the page border so that networkAddress starts on the first byte of
    // the second page. With the field at offset 40 the record would start at byte 4056. Everything
    // before the field stays writable.
    record = reinterpret_cast<AutoConfigResult*>(pages + 4096 - offsetof(AutoConfigResult, networkAddress));
    record->pairs = pairs;
    record->printerHandle = nullptr;
    DWORD old = 0;
    // Comes after the pointers are stored, since from here on a write to the second page faults.
    VirtualProtect(pages + 4096, 4096, PAGE_READONLY, &old);
  }
  ~ReadOnlyAddressRecord() { VirtualFree(pages, 0, MEM_RELEASE); }
  ReadOnlyAddressRecord(const ReadOnlyAddressRecord&) = delete;
  ReadOnlyAddressRecord& operator=(const ReadOnlyAddressRecord&) = delete;
  AutoConfigResult* record;

 private:
  std::uint8_t* pages;
  // Kept in the object and not on the pages, so the module can still write its pairs.
  OptionPair pairs[4] = {};
};

// Where the faulting answer's room was: the last destination the library noted.
std::uintptr_t LastRoom(const HostileLibrary& library) {
  const std::vector<HostileCall> calls = library.Calls();
  return calls.empty() ? 0 : reinterpret_cast<std::uintptr_t>(calls.back().destination);
}

// Must equal the number in the "raise" directive of the case below.
constexpr DWORD kSoftwareException = 0xE0441001;

TEST(Recovery, AfterAFaultTheHostRecoveredFromEveryLaterRequestIsAnswered) {
  // What an access violation touched: the library's write to nowhere, a place
  // in or behind the room, or the host's read-only field.
  enum class Touched { kNothing, kNowhere, kRoom, kHostField };
  struct Case {
    const char* name;
    std::map<std::string, std::string> changes;
    bool readOnlyAddress;
    DWORD code;
    Touched touched;
    std::uintptr_t from, to;  // for kRoom: the range touched, from the room's first byte
  };
  // Both count from the room's first byte: behind is the first byte after the room, end the first
  // byte after the trailing guard. The ranges in the cases include from and exclude to.
  const std::uintptr_t behind = Scratch::kAnswerRoom, end = Scratch::kAnswerRoom + Scratch::kTrailingGuard;
  const std::string fill = "fill " + std::to_string(end) + " 0x61";
  // The expected range depends on how the write proceeds. Text written from its start must stop at
  // the very first guard byte, hence behind to behind + 1. A memset may write in wide blocks or
  // begin at the far end, so its first fault may lie anywhere in the guard.
  const Case cases[] = {
      {"access violation in the string export",
       {{"_KTZADC_NetworkAddress", "fault"}},
       false,
       EXCEPTION_ACCESS_VIOLATION,
       Touched::kNowhere,
       0,
       0},
      {"access violation in the boolean export",
       {{"DuplexModule", "fault"}},
       false,
       EXCEPTION_ACCESS_VIOLATION,
       Touched::kNowhere,
       0,
       0},
      {"access violation in the integer export",
       {{"NumberOfInputTray", "fault"}},
       false,
       EXCEPTION_ACCESS_VIOLATION,
       Touched::kNowhere,
       0,
       0},
      {"software exception after the collector",
       {{"_KTZADC_SNMPVersion", "raise 0xE0441001"}},
       false,
       kSoftwareException,
       Touched::kNothing,
       0,
       0},
      {"text past the room, written from its start",
       {{"_KTZADC_NetworkAddress", "text 70000 a"}},
       false,
       EXCEPTION_ACCESS_VIOLATION,
       Touched::kRoom,
       behind,
       behind + 1},
      {"160 KiB through the runtime's memset",
       {{"_KTZADC_CommunityName", "fill 163840 0x61"}},
       false,
       EXCEPTION_ACCESS_VIOLATION,
       Touched::kRoom,
       behind,
       end},
      {"room and trailing guard through the runtime's memset",
       {{"_KTZADC_CommunityName", fill}},
       false,
       EXCEPTION_ACCESS_VIOLATION,
       Touched::kRoom,
       behind,
       end},
      {"the module's copy into a read-only host field",
       {},
       true,
       EXCEPTION_ACCESS_VIOLATION,
       Touched::kHostField,
       0,
       0},
  };
  const HostileLibrary library;
  ASSERT_TRUE(library.Loaded()) << HostileLibrary::Path();
  FreshModule module;
  ASSERT_TRUE(module.Loaded());
  const std::string path = HostileLibrary::Path();
  GuardedHost host;
  int recovered = 0;
  for (const Case& c : cases) {
    const std::string description = Description(c.changes);
    const AutoConfigRequest request = RequestFor(path, description);
    library.Reset();
    bool faulted = false;
    std::uintptr_t field = 0;
    if (c.readOnlyAddress) {
      ReadOnlyAddressRecord record;
      // Noted now because the record is gone when the fault is checked; later the address is only
      // compared, not read.
      field = reinterpret_cast<std::uintptr_t>(record.record->networkAddress);
      // The record belongs to this frame, outside those the jump discards, so its destructor still
      // runs after a fault.
      faulted = host.Call(module, request, record.record);
    } else {
      HostRecord record;
      faulted = host.Call(module, request, record.result());
    }
    // Stops the test here, because without a fault lastFault would still describe an earlier case.
    ASSERT_TRUE(faulted) << c.name << ": the request returned";
    EXPECT_EQ(lastFault.code, c.code) << c.name << ", in " << lastFault.module;
    // Read before the follow-up requests below, which make the library note new destinations.
    const std::uintptr_t room = LastRoom(library);
    switch (c.touched) {
      case Touched::kNothing:
        break;
      case Touched::kNowhere:
        EXPECT_EQ(lastFault.target, 0x10u) << c.name;
        break;
      case Touched::kRoom:
        EXPECT_TRUE(lastFault.target >= room + c.from && lastFault.target < room + c.to)
            << c.name << ": touched room+0x" << std::hex << (lastFault.target - room);
        break;
      case Touched::kHostField:
        EXPECT_EQ(lastFault.target, field) << c.name << ": in " << lastFault.module;
        // A single call means that the module copies the address into the host's record before it
        // asks for the next value.
        EXPECT_EQ(library.Calls().size(), 1u) << c.name << ": the library answered the address";
        break;
    }
    // Asked again, here and on another thread: the whole answer, every time.
    EXPECT_EQ(AutoConfigure(module, Description({})), kWellBehavedAnswer) << c.name << ", then on this thread";
    // A second thread has thread-local state of its own, so this also catches a lock or a shared
    // state that the faulting thread never gave back.
    EXPECT_EQ(AutoConfigureOnAnotherThread(module, Description({})), kWellBehavedAnswer)
        << c.name << ", then on another thread";
    recovered += faulted;
  }
  std::printf("faults recovered from: %d of %zu, every later request answered\n", recovered, std::size(cases));
}

// The rooms in the address space: reservations of a no-access page, the
// committed room and the uncommitted guard behind it, exactly that size.
std::vector<const std::uint8_t*> RoomsNow() {
  std::map<void*, std::pair<std::size_t, std::size_t>> reservations;  // base: reserved, committed
  MEMORY_BASIC_INFORMATION region = {};
  for (auto* at = static_cast<std::uint8_t*>(nullptr);
       VirtualQuery(at, &region, sizeof region) == sizeof region && region.RegionSize != 0;
       at = static_cast<std::uint8_t*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_FREE) continue;
    auto& [reserved, committed] = reservations[region.AllocationBase];
    reserved += region.RegionSize;
    if (region.State == MEM_COMMIT && region.Protect == PAGE_READWRITE) committed += region.RegionSize;
  }
  std::vector<const std::uint8_t*> rooms;
  for (const auto& [base, sizes] : reservations)
    if (sizes.first == Scratch::kReservation && sizes.second == Scratch::kAnswerRoom)
      rooms.push_back(static_cast<const std::uint8_t*>(base) + 4096);
  return rooms;
}

int RoomsInTheAddressSpace() { return static_cast<int>(RoomsNow().size()); }

// Whether any room holds `text` anywhere in it.
bool TextInAnyRoom(const std::string& text) {
  for (const std::uint8_t* room : RoomsNow())
    if (std::search(room, room + Scratch::kAnswerRoom, text.begin(), text.end()) != room + Scratch::kAnswerRoom)
      return true;
  return false;
}

// The loads of the library nobody is going to free: freed here, and counted.
int FreeLeakedLoads() {
  int leaked = 0;
  const std::string path = HostileLibrary::Path();
  // GetModuleHandleA adds no reference, so each FreeLibrary takes away one existing load until the
  // library is gone. All loads in the process count, whoever made them, so nobody may still need
  // the library at this point. The limit ends the loop if the library never goes away.
  for (HMODULE m; (m = GetModuleHandleA(path.c_str())) != nullptr && leaked < 10000; ++leaked) FreeLibrary(m);
  return leaked;
}

TEST(Recovery, EachFaultLeaksOneLoadOfTheLibraryAndNoRoomOutlivesTheUnload) {
  constexpr int kLibraryFaults = 30, kCopyFaults = 10;
  const std::string path = HostileLibrary::Path();
  const std::string faulting = Description({{"DuplexModule", "fault"}});
  const int roomsBefore = RoomsInTheAddressSpace();
  int recovered = 0, roomsAfterFirst = 0, roomsWhileLoaded = 0;
  {
    // The inner scope ends the module's life before the final counts. The guard is destroyed
    // first, then the module.
    FreshModule module;
    ASSERT_TRUE(module.Loaded());
    GuardedHost host;
    const AutoConfigRequest faultingRequest = RequestFor(path, faulting);
    const std::string behaving = Description({});
    const AutoConfigRequest behavingRequest = RequestFor(path, behaving);
    // Faults 1 to 30 happen in the library's boolean export, 31 to 40 in the module's own copy.
    // Only the first kind may leave a load behind, so 30 are expected at the end and not 40.
    for (int i = 0; i < kLibraryFaults + kCopyFaults; ++i) {
      if (i < kLibraryFaults) {
        HostRecord record;
        recovered += host.Call(module, faultingRequest, record.result());
      } else {
        ReadOnlyAddressRecord record;
        recovered += host.Call(module, behavingRequest, record.record);
      }
      // The good request after each fault gives the module the occasion to take the abandoned room
      // back before rooms are counted.
      ASSERT_EQ(AutoConfigure(module, behaving), kWellBehavedAnswer) << "after fault " << i + 1;
      // The level after one fault and one good request is the yardstick: the 39 faults that follow
      // must not raise it.
      if (i == 0) roomsAfterFirst = RoomsInTheAddressSpace() - roomsBefore;
    }
    // Has to be counted inside the scope, while the module is still loaded.
    roomsWhileLoaded = RoomsInTheAddressSpace() - roomsBefore;
  }
  const int roomsAfterUnload = RoomsInTheAddressSpace() - roomsBefore;
  const int leakedLoads = FreeLeakedLoads();
  EXPECT_EQ(recovered, kLibraryFaults + kCopyFaults);
  // The host asks again from where it asked before: each fault's room is taken back.
  EXPECT_EQ(roomsWhileLoaded, roomsAfterFirst) << "rooms stranded for good";
  EXPECT_EQ(roomsAfterUnload, 0) << "the unload gives back every room, stranded ones included";
  EXPECT_EQ(leakedLoads, kLibraryFaults) << "one load per fault inside the library, none for a fault in the copy";
  std::printf(
      "%d faults recovered (%d in the library, %d in the module's copy): %d rooms while loaded (%zu bytes reserved, "
      "%zu committed each), %d library loads left; %d rooms after the unload\n",
      recovered, kLibraryFaults, kCopyFaults, roomsWhileLoaded, Scratch::kReservation, Scratch::kAnswerRoom,
      leakedLoads, roomsAfterUnload);
}

// --- A path the module cannot read ------------------------------------------------------------

TEST(UnreadablePath, PathRunningIntoANoAccessPageIsRefusedBeforeAndAfterTheLatch) {
  // The path's last bytes end a page, and the page behind it allows no access.
  auto* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(pages, nullptr);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
  const std::string path = HostileLibrary::Path();
  // The last character of the path sits on the last byte of the first page. A path of 50
  // characters starts at byte 4046, and looking for its terminator touches the no-access page.
  char* const unterminated = pages + 4096 - path.size();
  // Copies no terminator. The characters equal the good path, so a comparison with the latched
  // path finds no difference to stop at and runs on into the no-access page.
  std::memcpy(unterminated, path.data(), path.size());
  const std::string behaving = Description({});

  FreshModule module;
  ASSERT_TRUE(module.Loaded());
  // True when the request was refused: a pair count of 0 and nothing else written.
  const auto refused = [&](const char* libraryPath) {
    // Starts from a good request and swaps only the path, so nothing else in it can cause the
    // refusal.
    AutoConfigRequest request = RequestFor(path, behaving);
    request.libraryPath = libraryPath;
    HostRecord record;
    module.Call(1003, 8742, &request, record.result());
    // The pair count takes the first 4 bytes of the record, so the check for untouched bytes
    // begins behind it.
    return record.result()->pairCount == 0 && !record.Changed(4, sizeof(AutoConfigResult)) && record.GuardsIntact();
  };
  // The order matters: the first refusal must come before any request has succeeded, the second
  // after one has, so that both ways of reading the path are covered.
  EXPECT_TRUE(refused(unterminated)) << "nothing latched yet";
  EXPECT_EQ(AutoConfigure(module, behaving), kWellBehavedAnswer) << "the refusal latched nothing";
  EXPECT_TRUE(refused(unterminated)) << "compared with the latched path";
  EXPECT_EQ(AutoConfigure(module, behaving), kWellBehavedAnswer);
  VirtualFree(pages, 0, MEM_RELEASE);
}

// --- Queries at the same time -------------------------------------------------------------

// Every answer of the description sleeps first.
std::string Sleeping(int milliseconds) {
  std::map<std::string, std::string> changes;
  // Puts the sleep in front of the usual directives, so values and final answer stay the same and
  // only the time changes.
  for (const auto& [name, directives] : kWellBehaved)
    changes[name] = "sleep " + std::to_string(milliseconds) + " " + directives;
  return Description(changes);
}

TEST(Overlap, RequestsOnSeveralThreadsAreInsideTheLibraryTogether) {
  constexpr int kThreads = 4;
  const HostileLibrary library;
  ASSERT_TRUE(library.Loaded());
  FreshModule module;
  ASSERT_TRUE(module.Loaded());
  const std::string description = Sleeping(100);
  library.Reset();
  std::vector<Answer> answers(kThreads);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  // Taken before the threads are made, so the printed time includes starting them. It is not
  // checked, since it depends on the machine.
  const DWORD start = GetTickCount();
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      // The threads count themselves in and then wait for go, so slow thread creation does not
      // spread the requests out.
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      // Each thread writes an element of its own and the vector is read after the joins, so no
      // lock is needed.
      answers[i] = AutoConfigure(module, description);
    });
  while (ready.load() < kThreads) std::this_thread::yield();
  go.store(true);
  for (std::thread& t : threads) t.join();
  const DWORD elapsed = GetTickCount() - start;
  for (const Answer& a : answers) EXPECT_EQ(a, kWellBehavedAnswer);
  // If the module let one query in at a time, this would be 1. The 100 ms sleeps leave a late
  // thread time to join the others.
  EXPECT_EQ(library.Overlap(), kThreads) << "answers the library was giving at one moment";
  std::printf("overlap: %d of %d threads inside the library at once; 8 queries of 100 ms each took %lu ms\n",
              library.Overlap(), kThreads, static_cast<unsigned long>(elapsed));
}

TEST(Overlap, HungQueryHoldsUpNoOtherRequest) {
  const HostileLibrary library;
  ASSERT_TRUE(library.Loaded());
  FreshModule module;
  ASSERT_TRUE(module.Loaded());
  const HANDLE release = CreateEventA(nullptr, /*manualReset=*/TRUE, FALSE, "dezariz-hostile-release");
  ASSERT_NE(release, nullptr);
  // If an event of this name already exists, CreateEventA opens it and ignores the initial state,
  // so it is reset explicitly. Left signalled, it would let the query through without a wait.
  ResetEvent(release);
  library.Reset();
  // Once released, the query still answers 3, so the held request must end with the usual answer.
  const std::string hung = Description({{"NumberOfInputTray", "hold value 3"}});
  std::atomic<bool> hungDone{false};
  Answer hungAnswer;
  std::thread stuck([&] {
    // The answer is stored before the flag is set, and it is read only after the join.
    hungAnswer = AutoConfigure(module, hung);
    hungDone = true;
  });
  while (library.Overlap() == 0) Sleep(1);  // it is inside, waiting

  constexpr int kOthers = 3;
  std::vector<Answer> answers(kOthers);
  std::vector<std::thread> others;
  for (int i = 0; i < kOthers; ++i)
    others.emplace_back([&, i] { answers[i] = AutoConfigure(module, Description({})); });
  // If the module held a lock during a query, these joins would wait for the hung request, which
  // is released only further down.
  for (std::thread& t : others) t.join();
  EXPECT_FALSE(hungDone.load()) << "the hung query was let go early";
  for (const Answer& a : answers) EXPECT_EQ(a, kWellBehavedAnswer) << "while one query hangs";

  // Must come before the join, because the stuck thread cannot finish until the event is set.
  SetEvent(release);
  stuck.join();
  CloseHandle(release);
  EXPECT_EQ(hungAnswer, kWellBehavedAnswer);
}

// --- Rooms under fibers, threads that end, bursts and deeper recoveries -------------------

// A text written byte by byte, so that directives may follow it on its line.
std::string Spelled(const std::string& text) {
  std::string directives;
  for (const char c : text) directives += "bytes 1 " + std::to_string(static_cast<unsigned char>(c)) + " ";
  return directives + "bytes 1 0";
}

// A fiber that runs the queries it is handed, one at a time, and switches
// back to whoever handed it one.
struct FiberJob {
  const FreshModule* module = nullptr;
  std::string description;
  bool recover = false;  // through the guarded host, which recovers from a fault
  Answer answer;
  bool recovered = false;
  void* back = nullptr;
};

struct QueryFiber {
  void* fiber = nullptr;
  FiberJob* job = nullptr;
  std::uintptr_t stack = 0;  // an address in its stack
};

void WINAPI RunFiberJobs(void* parameter) {
  auto* self = static_cast<QueryFiber*>(parameter);
  volatile char here = 0;
  self->stack = reinterpret_cast<std::uintptr_t>(&here);
  for (;;) {
    FiberJob* job = self->job;
    if (job->recover) {
      GuardedHost host;
      const std::string path = HostileLibrary::Path();
      const AutoConfigRequest request = RequestFor(path, job->description);
      HostRecord record;
      job->recovered = host.Call(*job->module, request, record.result());
      job->answer = AnswerOf(*record.result());
    } else {
      job->answer = AutoConfigure(*job->module, job->description);
    }
    SwitchToFiber(job->back);
  }
}

std::string Hex(const void* address) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  return text;
}

TEST(Fibers, AQuerySuspendedOnOneFiberKeepsItsRoomWhateverAnotherFiberAsks) {
  const HostileLibrary library;
  ASSERT_TRUE(library.Loaded());
  FreshModule module;
  ASSERT_TRUE(module.Loaded());
  void* const scheduler = ConvertThreadToFiber(nullptr);
  ASSERT_NE(scheduler, nullptr);
  QueryFiber fibers[2];
  for (QueryFiber& f : fibers) f.fiber = CreateFiber(0, &RunFiberJobs, &f);
  ASSERT_NE(fibers[0].fiber, nullptr);
  ASSERT_NE(fibers[1].fiber, nullptr);
  SetEnvironmentVariableA("DEZARIZ_HOSTILE_YIELD_TO", Hex(scheduler).c_str());

  // The outer query has its address in the room when its fiber gives way.
  const std::string outer = Description({{"_KTZADC_NetworkAddress", Spelled("192.0.2.41") + " yield"}});
  const std::string inner = Description({{"_KTZADC_NetworkAddress", "literal 198.51.100.7"}});
  const Answer innerExpected = {kAllFitted, "198.51.100.7", "public", 2};
  struct Case {
    const char* name;
    std::string description;
    bool recover;
    bool resumeOnAnotherThread;
    Answer expected;  // the other fiber's, unless it recovers from a fault
  };
  const Case cases[] = {
      {"a plain query", inner, false, false, innerExpected},
      {"a query faulting inside the library, recovered", Description({{"DuplexModule", "fault"}}), true, false, {}},
      {"a query whose library calls back", Description({{"DuplexModule", "callback value 1"}}) + "----\n" + inner,
       false, false, kWellBehavedAnswer},
      {"a plain query, the outer one finished on another thread", inner, false, true, innerExpected},
  };
  int right = 0, runs = 0;
  for (const Case& c : cases) {
    for (int outerIs = 0; outerIs < 2; ++outerIs) {
      QueryFiber& o = fibers[outerIs];
      QueryFiber& i = fibers[1 - outerIs];
      FiberJob outerJob{&module, outer, false, {}, false, scheduler};
      FiberJob innerJob{&module, c.description, c.recover, {}, false, scheduler};
      o.job = &outerJob;
      i.job = &innerJob;
      SwitchToFiber(o.fiber);  // until the library gives way inside the outer query
      SwitchToFiber(i.fiber);  // the whole inner query
      if (c.resumeOnAnotherThread) {
        std::thread([&] {
          outerJob.back = ConvertThreadToFiber(nullptr);
          SwitchToFiber(o.fiber);
          ConvertFiberToThread();
        }).join();
      } else {
        SwitchToFiber(o.fiber);
      }
      const char* order = o.stack > i.stack ? "the outer fiber's stack above" : "the outer fiber's stack below";
      EXPECT_EQ(outerJob.answer, kWellBehavedAnswer) << c.name << ", " << order << ": the suspended query";
      if (c.recover)
        EXPECT_TRUE(innerJob.recovered) << c.name << ", " << order;
      else
        EXPECT_EQ(innerJob.answer, c.expected) << c.name << ", " << order << ": the other fiber's query";
      right += outerJob.answer == kWellBehavedAnswer;
      ++runs;
    }
  }
  SetEnvironmentVariableA("DEZARIZ_HOSTILE_YIELD_TO", nullptr);
  for (QueryFiber& f : fibers) DeleteFiber(f.fiber);
  ConvertFiberToThread();
  EXPECT_EQ(AutoConfigure(module, Description({})), kWellBehavedAnswer) << "afterwards, on the thread itself";
  EXPECT_LE(RoomsInTheAddressSpace(), 4) << "two fibers' rooms, and one a recovered fault left";
  std::printf("fibers: %d of %d suspended queries answered whole (both stack orders of each case)\n", right, runs);
}

// Runs `body` on `count` threads, `batch` of them at a time.
template <typename Body>
void OnThreads(int count, int batch, Body body) {
  for (int started = 0; started < count;) {
    std::vector<std::thread> threads;
    for (; started < count && static_cast<int>(threads.size()) < batch; ++started) threads.emplace_back(body, started);
    for (std::thread& t : threads) t.join();
  }
}

TEST(RoomLifetime, ThreadsThatFaultMidQueryAndEndLeaveNeitherRoomsNorTexts) {
  constexpr int kFaulting = 2000, kAsking = 1000;
  const std::string path = HostileLibrary::Path();
  // The fault comes right after the community name was written into the room.
  const std::string secret = "community-of-a-thread-that-ended";
  const std::string faulting = Description({{"_KTZADC_CommunityName", Spelled(secret) + " fault"}});
  const int roomsBefore = RoomsInTheAddressSpace();
  int rooms = 0, leakedLoads = 0;
  bool textLeft = true;
  std::atomic<int> recovered{0}, answered{0};
  {
    FreshModule module;
    ASSERT_TRUE(module.Loaded());
    GuardedHost host;
    const AutoConfigRequest request = RequestFor(path, faulting);
    // One faulting thread at a time: the recovery is the host's (a vectored
    // handler and an unwinding longjmp), and under Wine several at once have
    // corrupted the test's own heap; the rooms' concern is the thread's end.
    OnThreads(kFaulting, 1, [&](int) {
      HostRecord record;
      recovered += host.Call(module, request, record.result());
    });
    const int roomsAfterFaults = RoomsInTheAddressSpace() - roomsBefore;
    OnThreads(kAsking, 16, [&](int) { answered += AutoConfigure(module, Description({})) == kWellBehavedAnswer; });
    rooms = RoomsInTheAddressSpace() - roomsBefore;
    textLeft = TextInAnyRoom(secret);
    std::printf("%d threads faulted mid-query and ended: %d rooms then; after %d more threads asked: %d rooms\n",
                recovered.load(), roomsAfterFaults, kAsking, rooms);
  }
  leakedLoads = FreeLeakedLoads();
  EXPECT_EQ(recovered.load(), kFaulting);
  EXPECT_EQ(answered.load(), kAsking);
  EXPECT_LE(rooms, 64);
  EXPECT_FALSE(textLeft) << "a faulted query's community name is still in a room";
  EXPECT_EQ(leakedLoads, kFaulting) << "one load of the library per fault inside it";
  EXPECT_EQ(RoomsInTheAddressSpace(), roomsBefore) << "after the unload";
}

TEST(RoomLifetime, RoomsNeverOutnumberTheQueriesInFlight) {
  constexpr int kRequestsEach = 4;
  const HostileLibrary library;  // held: the queries do not wait for real loads, and churn
  ASSERT_TRUE(library.Loaded());
  FreshModule module;
  ASSERT_TRUE(module.Loaded());
  const std::string description = Description({});
  const int roomsBefore = RoomsInTheAddressSpace();
  for (const int threads : {16, 64, 256, 1024}) {
    std::atomic<int> inFlight{0}, peak{0}, answered{0}, ready{0};
    std::atomic<bool> done{false};
    int mostRooms = 0;
    std::thread watch([&] {
      while (!done.load()) mostRooms = std::max(mostRooms, RoomsInTheAddressSpace() - roomsBefore);
    });
    OnThreads(threads, threads, [&](int) {
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();  // all of them at once
      for (int query = 0; query < kRequestsEach; ++query) {
        const int now = inFlight.fetch_add(1) + 1;
        for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
        }
        answered += AutoConfigure(module, description) == kWellBehavedAnswer;
        inFlight.fetch_sub(1);
      }
    });
    done = true;
    watch.join();
    const int after = RoomsInTheAddressSpace() - roomsBefore;
    EXPECT_EQ(answered.load(), kRequestsEach * threads);
    EXPECT_LE(std::max(mostRooms, after), peak.load() + 16) << threads << " threads";
    EXPECT_LE(after, static_cast<int>(Scratch::kMostRoomsKept)) << threads << " threads, once they are done";
    EXPECT_GE(after, std::min(mostRooms, static_cast<int>(Scratch::kMostRoomsKept)))
        << threads << " threads: rooms given back below what a host of that many threads keeps";
    std::printf("%4d threads: at most %d requests in flight, at most %d rooms seen, %d kept afterwards\n", threads,
                peak.load(), mostRooms, after);
  }
}

// Faults from ever deeper frames: each later claim is made from deeper than
// the one the host unwound, over frames that hold `pad` bytes the host
// writes, or leaves as the unwound query left them.
struct DeeperHost {
  GuardedHost* host;
  const FreshModule* module;
  const AutoConfigRequest* request;
  std::size_t pad;
  bool writes;
  int recovered = 0;
};

[[gnu::noinline]] void FaultFromDepth(DeeperHost& h, int depth) {
  auto* frame = static_cast<char*>(__builtin_alloca(h.pad));
  if (h.writes) std::memset(frame, 0x5A, h.pad);
  __asm__ volatile("" ::"r"(frame) : "memory");
  HostRecord record;
  h.recovered += h.host->Call(*h.module, *h.request, record.result());
  if (depth > 0) FaultFromDepth(h, depth - 1);
  __asm__ volatile("" ::"r"(frame) : "memory");
}

TEST(RoomLifetime, RecoveriesEachFromADeeperFrameKeepTheRoomsBounded) {
  constexpr int kRecoveries = 1000, kPerLayout = 60;
  const std::string path = HostileLibrary::Path();
  const std::string faulting = Description({{"DuplexModule", "fault"}});
  const int roomsBefore = RoomsInTheAddressSpace();
  int recovered = 0, layouts = 0, worst = 0, rooms = 0;
  std::string worstLayout;
  {
    FreshModule module;
    ASSERT_TRUE(module.Loaded());
    GuardedHost host;
    const AutoConfigRequest request = RequestFor(path, faulting);
    // On a thread of its own, with room for the deepest frames.
    auto deeper = [&](std::size_t pad, bool writes, int recoveries) {
      DeeperHost h{&host, &module, &request, pad, writes};
      std::thread([&] { FaultFromDepth(h, recoveries - 1); }).join();
      return h.recovered;
    };
    recovered = deeper(48, true, kRecoveries);
    rooms = RoomsInTheAddressSpace() - roomsBefore;
    // Other frame sizes, whose words the host writes or leaves: whatever of the
    // unwound frames survives, what is taken back stays taken back.
    for (std::size_t pad = 16; pad <= 1024; pad += 16)
      for (const bool writes : {true, false}) {
        const int before = RoomsInTheAddressSpace();
        EXPECT_EQ(deeper(pad, writes, kPerLayout), kPerLayout);
        const int kept = RoomsInTheAddressSpace() - before;
        if (kept > worst) {
          worst = kept;
          worstLayout = std::to_string(pad) + (writes ? " bytes written" : " bytes left as they were");
        }
        ++layouts;
      }
    EXPECT_EQ(AutoConfigure(module, Description({})), kWellBehavedAnswer) << "afterwards";
  }
  EXPECT_EQ(FreeLeakedLoads(), kRecoveries + layouts * kPerLayout);
  EXPECT_EQ(recovered, kRecoveries);
  EXPECT_LE(rooms, 64);
  EXPECT_LE(worst, 2) << "rooms a thread's recoveries left behind, frames of " << worstLayout;
  std::printf(
      "%d recoveries, each from one frame deeper: %d rooms kept; %d frame layouts of %d recoveries: at most "
      "%d rooms more%s%s\n",
      recovered, rooms, layouts, kPerLayout, worst, worst > 0 ? ", frames of " : "", worstLayout.c_str());
}

// A call-back's query that faults: the host recovers above the outer query,
// and both are unwound. The next request takes back both rooms, wiped.
TEST(RoomLifetime, ACallBacksQueryUnwoundWithItsOuterOneIsTakenBackToo) {
  const std::string secret = "community-of-an-inner-query";
  const std::string inner = Description({{"_KTZADC_CommunityName", Spelled(secret) + " fault"}});
  const std::string outer = Description({{"DuplexModule", "callback value 1"}}) + "----\n" + inner;
  const std::string path = HostileLibrary::Path();
  const int roomsBefore = RoomsInTheAddressSpace();
  int rooms = 0;
  bool textLeft = true;
  {
    FreshModule module;
    ASSERT_TRUE(module.Loaded());
    GuardedHost host;
    const AutoConfigRequest request = RequestFor(path, outer);
    HostRecord record;
    ASSERT_TRUE(host.Call(module, request, record.result()));
    for (int again = 0; again < 3; ++again)
      EXPECT_EQ(AutoConfigure(module, Description({})), kWellBehavedAnswer) << "asked again, " << again;
    rooms = RoomsInTheAddressSpace() - roomsBefore;
    textLeft = TextInAnyRoom(secret);
  }
  FreeLeakedLoads();
  EXPECT_FALSE(textLeft) << "the inner query's community name stays in a room";
  EXPECT_LE(rooms, 2);
}

}  // namespace
}  // namespace dezariz::test
