// Request 1003 through the real export, with the option library really loaded:
// the stand-in qdpscssx.dll answering from a printer description file.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/autoconfig/wine_support.h"

namespace dezariz::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// What one request left behind, copied out of the HostRecord, which is gone once Request returns.
struct Outcome {
  std::int32_t pairCount = -1;
  Pairs pairs;
  bool addressWritten = false;
  std::string address, community;
  std::int32_t version = -1;
  StandInCounts counts;
  bool libraryStillLoaded = false;
  // True when the bytes from offset 4 to the end of the result are unchanged; the first four hold
  // pairCount.
  bool onlyPairCountWritten = false;
  bool guardsIntact = false;
};

// Sends one request on a new record and gathers all that the tests compare. The caller keeps the
// module, and with it the latched path, from one call to the next; the context must stay valid
// during the call.
Outcome Request(const FreshModule& module, const std::string& libraryPath, void* context,
                std::uint32_t model = k7720DN) {
  AutoConfigRequest request = {};
  request.size = sizeof request;
  request.libraryPath = libraryPath.c_str();
  request.hostContext = context;
  HostRecord record;
  ResetStandInCounts();
  module.Call(OUPM_REQ_AUTO_CONFIGURE, model, &request, record.result());

  Outcome o;
  const AutoConfigResult* r = record.result();
  o.pairCount = r->pairCount;
  for (int i = 0; i < r->pairCount && i < 4; ++i) o.pairs.emplace_back(record.pairs[i].keyword, record.pairs[i].option);
  o.addressWritten = record.Changed(16, 58);
  // The length is bounded by the field, so text without a terminator can't run into the next
  // field. When the address was not written, this holds the record's own filling, so check
  // addressWritten first.
  o.address = std::string(r->networkAddress, strnlen(r->networkAddress, sizeof r->networkAddress));
  o.community = std::string(r->communityName, strnlen(r->communityName, sizeof r->communityName));
  o.version = r->snmpVersion;
  o.counts = ReadStandInCounts();
  // GetModuleHandleA adds no reference, so asking doesn't itself keep the library loaded.
  o.libraryStillLoaded = GetModuleHandleA(libraryPath.c_str()) != nullptr;
  o.onlyPairCountWritten = !record.Changed(4, sizeof(AutoConfigResult));
  o.guardsIntact = record.GuardsIntact();
  return o;
}

// Each query loads and frees the library once, so loads counts the queries: address, community
// name, version, duplex, tray, memory, hard disk and RAM disk make 8. A hard disk that is present
// saves the last one (7), and a failed address leaves the first three.
TEST(StandInLibrary, PairsAndLoadsForEachPrinter) {
  struct Case {
    const char* name;
    std::string description;
    Pairs pairs;
    std::string address, community;  // the address only when the query succeeded
    std::int32_t version;
    int loads;
  };
  // A failed duplex or tray query still gives a pair, "False" or "None", but a missing memory
  // value gives none. Memory goes up to the next size offered, 257 to 512Meg, while 1281 and
  // 0xFFFFFFFF fall back to 256Meg. A failed hard disk query still leads to the RAM disk query,
  // hence 8 loads in the third case. Long texts keep room for the terminator: 50 characters become
  // 41, and 60 become 33.
  const Case cases[] = {
      {"tray module, duplex unit, RAM disk",
       kFitted,
       {{"QDDuplexOption", "True"},
        {"QDPaperTrayConfiguration", "1TrayModule"},
        {"InstalledMemory", "512Meg"},
        {"QDHardDisk", "True"}},
       "192.0.2.41",
       "public",
       2,
       8},
      {"hard disk: the RAM disk is not asked for",
       "_KTZADC_NetworkAddress = 2001:db8::7\n_KTZADC_CommunityName = office\n_KTZADC_SNMPVersion = 1\n"
       "DuplexModule = false\nNumberOfInputTray = 2\nMemorySizeInMByte = 1281\nHardDisk = true\nRamDisk = !fail 6\n",
       {{"QDDuplexOption", "False"},
        {"QDPaperTrayConfiguration", "None"},
        {"InstalledMemory", "256Meg"},
        {"QDHardDisk", "True"}},
       "2001:db8::7",
       "office",
       1,
       7},
      {"every query but the address fails or is missing",
       "_KTZADC_NetworkAddress = 192.0.2.9\n_KTZADC_SNMPVersion = !fail 5\nDuplexModule = !fail 5\n"
       "NumberOfInputTray = !fail 1\nHardDisk = !fail 5\n",
       {{"QDDuplexOption", "False"}, {"QDPaperTrayConfiguration", "None"}, {"QDHardDisk", "False"}},
       "192.0.2.9",
       "",
       0,
       8},
      {"four trays, 257 MB, a quoted community name",
       "_KTZADC_NetworkAddress = 192.0.2.10\n_KTZADC_CommunityName = \"two words \"\n_KTZADC_SNMPVersion = 3\n"
       "DuplexModule = 1\nNumberOfInputTray = 4\nMemorySizeInMByte = 257\nHardDisk = 0\nRamDisk = 0\n",
       {{"QDDuplexOption", "True"},
        {"QDPaperTrayConfiguration", "None"},
        {"InstalledMemory", "512Meg"},
        {"QDHardDisk", "False"}},
       "192.0.2.10",
       "two words ",
       3,
       8},
      {"memory of 0xFFFFFFFF reads as the smallest",
       "_KTZADC_NetworkAddress = 192.0.2.11\n_KTZADC_CommunityName = public\n_KTZADC_SNMPVersion = 2\n"
       "MemorySizeInMByte = 0xFFFFFFFF\nHardDisk = true\n",
       {{"QDDuplexOption", "False"},
        {"QDPaperTrayConfiguration", "None"},
        {"InstalledMemory", "256Meg"},
        {"QDHardDisk", "True"}},
       "192.0.2.11",
       "public",
       2,
       7},
      {"address fails: no pairs, the SNMP settings are still asked",
       "_KTZADC_NetworkAddress = !fail 9\n_KTZADC_CommunityName = public\n_KTZADC_SNMPVersion = 2\n"
       "DuplexModule = true\n",
       {},
       "",
       "public",
       2,
       3},
      {"texts longer than their fields are cut",
       "_KTZADC_NetworkAddress = " + std::string(50, 'a') + "\n_KTZADC_CommunityName = " + std::string(60, 'c') +
           "\n_KTZADC_SNMPVersion = 2\nHardDisk = true\n",
       {{"QDDuplexOption", "False"}, {"QDPaperTrayConfiguration", "None"}, {"QDHardDisk", "True"}},
       std::string(41, 'a'),
       std::string(33, 'c'),
       2,
       7},
  };
  // One module can serve all cases because they pass the same library path, the one it latches.
  FreshModule module;
  ASSERT_TRUE(module.Loaded());
  for (const Case& c : cases) {
    const DescriptionFile description(c.description);
    const Outcome o = Request(module, StandInLibraryPath(), description.Context());
    EXPECT_EQ(o.pairs, c.pairs) << c.name;
    EXPECT_EQ(o.pairCount, static_cast<std::int32_t>(c.pairs.size())) << c.name;
    // No pairs means here that the address query failed, so the field holds no text to compare.
    if (c.pairs.empty()) {
      EXPECT_FALSE(o.addressWritten) << c.name << ": the host's address bytes stay";
    } else {
      EXPECT_EQ(o.address, c.address) << c.name;
    }
    EXPECT_EQ(o.community, c.community) << c.name;
    EXPECT_EQ(o.version, c.version) << c.name;
    EXPECT_EQ(o.counts.loads, c.loads) << c.name;
    EXPECT_EQ(o.counts.frees, c.loads) << c.name << ": freed after every query";
    EXPECT_FALSE(o.libraryStillLoaded) << c.name;
    EXPECT_TRUE(o.guardsIntact) << c.name;
  }
}

// The address space the process holds, free regions left out.
std::uint64_t AddressSpaceInUse() {
  // Walks the regions upward from address null until VirtualQuery refuses an address beyond the
  // process's range. Reserved memory counts as well as committed, so a leaked reservation shows
  // too.
  std::uint64_t total = 0;
  MEMORY_BASIC_INFORMATION region;
  const char* at = nullptr;
  while (VirtualQuery(at, &region, sizeof region) == sizeof region) {
    if (region.State != MEM_FREE) total += region.RegionSize;
    // The next region begins where this one ends: one at 0x10000 of 0x3000 bytes leads to 0x13000.
    at = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
  }
  return total;
}

// The library alone, loaded, asked and unloaded as request 1003 does it, many
// times: what one cycle takes, it gives back (each cycle once left about
// 150 KiB behind, 120 MiB over 800).
TEST(StandInLibrary, LoadAndAskCyclesLeaveTheAddressSpaceFlat) {
  const DescriptionFile description(kFitted);
  using IntegerEntry = std::int32_t (*)(void*, const char*, std::uint32_t, std::int32_t*);
  // A failed ASSERT leaves just this lambda, not the test, so the long loop below asks
  // HasFatalFailure to stop.
  const auto cycle = [&] {
    HMODULE library = LoadLibraryA(StandInLibraryPath().c_str());
    ASSERT_NE(library, nullptr);
    // The step through void (*)() keeps compilers from warning about a cast between unlike
    // function types.
    const auto entry =
        reinterpret_cast<IntegerEntry>(reinterpret_cast<void (*)()>(GetProcAddress(library, "KTZADC_GetValueInteger")));
    ASSERT_NE(entry, nullptr);
    std::int32_t memory = 0;
    EXPECT_EQ(entry(description.Context(), "MemorySizeInMByte", 0, &memory), 0);
    EXPECT_EQ(memory, 512);
    ASSERT_TRUE(FreeLibrary(library));
  };
  for (int i = 0; i < 20; ++i) cycle();  // the C runtime's heap settles first
  const std::uint64_t before = AddressSpaceInUse();
  for (int i = 0; i < 800 && !HasFatalFailure(); ++i) cycle();
  const std::uint64_t after = AddressSpaceInUse();
  // The 1 MiB allows for noise yet catches small leaks: a single 4 KiB page left by each cycle
  // would add up to 3200 KiB. The subtraction in the message can't wrap, since it is printed only
  // when after is the larger.
  EXPECT_LE(after, before + 1024 * 1024) << "grew by " << (after - before) / 1024 << " KiB over 800 cycles";
}

// The library loads but lacks the export for texts, so the address and community name queries fail
// after their load. They must still free it, hence three frees for three loads.
TEST(StandInLibrary, WithoutTheStringExport) {
  // A new load of the module has no path latched, so this test can name another library than the
  // one before.
  FreshModule module;
  const DescriptionFile description(kFitted);
  const Outcome o = Request(module, StandInWithoutStringPath(), description.Context());
  // No address, so no pairs; no community name; the version is an integer query.
  EXPECT_EQ(o.pairCount, 0);
  EXPECT_FALSE(o.addressWritten);
  EXPECT_EQ(o.community, "");
  EXPECT_EQ(o.version, 2);
  EXPECT_EQ(o.counts.loads, 3);
  EXPECT_EQ(o.counts.frees, 3);
  EXPECT_FALSE(o.libraryStillLoaded);
}

TEST(StandInLibrary, LibraryThatCannotBeLoaded) {
  FreshModule module;
  const DescriptionFile description(kFitted);
  // The folder doesn't exist, so each query fails at the load and the result gets its defaults: no
  // pairs, an empty community name and version 0.
  const Outcome o = Request(module, ProgramFolder() + "no-such-folder\\qdpscssx.dll", description.Context());
  EXPECT_EQ(o.pairCount, 0);
  EXPECT_FALSE(o.addressWritten);
  EXPECT_EQ(o.community, "");
  EXPECT_EQ(o.version, 0);
  EXPECT_EQ(o.counts.loads, 0);
}

// A copy of the stand-in at a path of exactly 259 characters.
class LongPathLibrary {
 public:
  // 259 characters and a terminator fill a MAX_PATH buffer exactly. The file name with its
  // backslash takes 13, so the folder must reach 246. Starting from 40 characters, the loop adds
  // 101, 101 and 4: 141, 242, 246.
  LongPathLibrary() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "dezariz-latch";
    CreateDirectoryA(folder.c_str(), nullptr);
    // Kept from the outermost folder inward, the order the destructor reverses.
    folders.push_back(folder);
    const std::size_t target = 259 - std::string("\\qdpscssx.dll").size();
    while (folder.size() < target) {
      const std::size_t room = target - folder.size() - 1;  // one for the backslash
      folder += "\\" + std::string(room > 100 ? 100 : room, 'd');
      CreateDirectoryA(folder.c_str(), nullptr);
      folders.push_back(folder);
    }
    libraryPath = folder + "\\qdpscssx.dll";
    // FALSE lets the copy replace one left by an earlier run.
    copied = CopyFileA(StandInLibraryPath().c_str(), libraryPath.c_str(), FALSE) != 0;
  }
  // RemoveDirectoryA takes only empty folders, so the file goes first, then the folders from the
  // innermost outward.
  ~LongPathLibrary() {
    DeleteFileA(libraryPath.c_str());
    for (auto f = folders.rbegin(); f != folders.rend(); ++f) RemoveDirectoryA(f->c_str());
  }
  const std::string& path() const { return libraryPath; }
  // The size is checked too: a temp folder that is already too long skips the loop and gives a
  // path beyond 259.
  bool ready() const { return copied && libraryPath.size() == 259; }

 private:
  std::vector<std::string> folders;
  std::string libraryPath;
  bool copied = false;
};

// The order matters: the paths of 260 and 300 characters come first, while nothing is latched, so
// that their refusal is due to length and not to differing from a latched path.
TEST(StandInLibrary, PathsThatDoNotFitAreRefusedWholeAndLoadNothing) {
  const LongPathLibrary library;
  ASSERT_TRUE(library.ready()) << library.path() << " (" << library.path().size() << ")";
  const DescriptionFile description(kFitted);
  FreshModule module;

  // Cut to 259 characters this would name the copy above, which the host never named.
  for (const std::string& tooLong : {library.path() + "x", library.path() + std::string(41, 'x')}) {
    const Outcome refused = Request(module, tooLong, description.Context());
    EXPECT_EQ(refused.pairCount, 0) << tooLong.size();
    EXPECT_TRUE(refused.onlyPairCountWritten) << tooLong.size();
    EXPECT_EQ(refused.counts.loads, 0) << tooLong.size();
  }

  // Nothing was latched, so the 259 characters still are, and they load.
  const Outcome latched = Request(module, library.path(), description.Context());
  EXPECT_EQ(latched.pairCount, 4);
  EXPECT_EQ(latched.community, "public");
  EXPECT_EQ(latched.counts.loads, 8);
  EXPECT_EQ(latched.counts.frees, 8);

  // From now on only that text: not the same file in other letter case.
  std::string otherCase = library.path();
  // Replaces the 12 characters of the file name. Windows would open the same file, so a refusal
  // shows that the module compares the text of the path.
  otherCase.replace(otherCase.size() - 12, 12, "QDPSCSSX.DLL");
  const Outcome other = Request(module, otherCase, description.Context());
  EXPECT_TRUE(other.onlyPairCountWritten);
  EXPECT_EQ(other.counts.loads, 0);
  // The refused request must not have disturbed the latch: the first path still works.
  const Outcome again = Request(module, library.path(), description.Context());
  EXPECT_EQ(again.pairCount, 4);
}

}  // namespace
}  // namespace dezariz::test
