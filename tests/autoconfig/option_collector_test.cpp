// The option collector from both sources, and request 1003 around it, over the
// hosted loader and spooler stand-ins.
#include "autoconfig/option_collector.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "autoconfig/host_records.h"
#include "autoconfig/option_library_binding.h"
#include "autoconfig/option_library_scratch.h"
#include "platform/hosted/loader_fakes.h"
#include "platform/hosted/spooler_fakes.h"
#include "tests/autoconfig/fake_option_library.h"
#include "tests/autoconfig/refused_requests.h"
#include "tests/support/module_under_test.h"

namespace dezariz::test {
namespace {

using platform::hosted::FakePrinter;
using platform::hosted::Loader;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A latched path is compared as exact text: the same path in capital letters is refused in
// RefusedRequestsWriteOnlyThePairCount.
const std::string kPath = "C:\\Drivers\\Veltra\\qdpscssx.dll";
// Not zero, so a field that was cleared or terminated differs from one left alone, and not a
// character of the texts the fakes answer with.
constexpr std::uint8_t kHostByte = 0x5A;

// A host record with its pair array, every byte pre-set so that writes show.
struct HostResult {
  // The record points into this same object, so a copy would still refer to the original's pairs;
  // use it in place.
  AutoConfigResult record;
  OptionPair pairs[4];
  HostResult() {
    // The fill comes before the two pointers are set, since it would overwrite them. It also
    // leaves pairCount at 0x5A5A5A5A, so a collector that did not start the count itself would
    // show up in Collected.
    std::memset(&record, kHostByte, sizeof record);
    std::memset(pairs, 0, sizeof pairs);
    record.pairs = pairs;
    // A null handle makes the collector ask the option library; the spooler tests put a printer
    // here instead.
    record.printerHandle = nullptr;
  }
  // Reads as many pairs as the record claims, but at most the four there are, so a wrong count
  // fails the comparison instead of reading past the array.
  Pairs Collected() const {
    Pairs out;
    for (int i = 0; i < record.pairCount && i < 4; ++i) out.emplace_back(pairs[i].keyword, pairs[i].option);
    return out;
  }
  // Looks at the whole field, not just its first byte, so a write anywhere in it is noticed.
  bool AddressUntouched() const {
    for (unsigned char c : record.networkAddress)
      if (c != kHostByte) return false;
    return true;
  }
};

class CollectorTest : public ::testing::Test {
 protected:
  // The loader fake and the binding are shared by the whole process. Without the resets, a path
  // latched by one test would decide which paths the next one may use.
  void SetUp() override {
    platform::hosted::ResetLoader();
    ProcessOptionLibraryBinding().Reset();  // as after a fresh load
    InstallFakeOptionLibrary(kPath);
  }
  void TearDown() override {
    // Checked before the loader is reset below, while the counts are still this test's. It holds
    // for each test built on this fixture, so a query that forgets to free the library fails
    // wherever it happens.
    EXPECT_EQ(Loader().frees, Loader().loads) << "the library must be freed after every query";
    EXPECT_EQ(Loader().unbalancedFrees, 0);
    ReleaseOptionLibraryScratch();
    ProcessOptionLibraryBinding().Reset();
    platform::hosted::ResetLoader();
  }
};

// A size is rounded up to the next option: 257 becomes "512Meg", and 769 becomes "1280Meg" because
// no option lies between 768 and 1280. Above 1280, and for zero or a negative size, the result is
// the smallest option, "256Meg".
TEST(MemoryMapping, SignedMegabytesToOptionNames) {
  // Each limit appears with the value just above it, where a comparison that is off by one would
  // show.
  const std::pair<std::int32_t, const char*> cases[] = {
      {256, "256Meg"},   {257, "512Meg"},  {512, "512Meg"}, {513, "768Meg"}, {768, "768Meg"},     {769, "1280Meg"},
      {1280, "1280Meg"}, {1281, "256Meg"}, {0, "256Meg"},   {-1, "256Meg"},  {INT_MIN, "256Meg"}, {INT_MAX, "256Meg"},
  };
  for (const auto& [size, name] : cases) EXPECT_STREQ(MemoryOptionName(size), name) << size;
}

// A pair that lacks one half is dropped without using up a slot, so the complete pair that follows
// is the first and only one.
TEST(AppendPair, SkipsAPairWithoutBothTexts) {
  HostResult r;
  // Set by hand because HostResult fills the count with junk and AppendPair uses it as the index
  // of the next slot.
  r.record.pairCount = 0;
  const AutoConfigResultView result(&r.record);
  result.AppendPair(nullptr, "True");
  result.AppendPair("QDHardDisk", nullptr);
  result.AppendPair("QDHardDisk", "True");
  EXPECT_EQ(r.Collected(), (Pairs{{"QDHardDisk", "True"}}));
}

// The count is the host's memory: one the array has no room at leaves the pairs alone.
TEST(AppendPair, WritesNothingAtACountOutsideTheHostsFourPairs) {
  // 4 is the first index without a slot, and negative counts would point in front of the array.
  // The count itself must stay as it was too, so that nothing is reported that was not stored.
  for (std::int32_t count : {4, 5, INT_MAX, -1, INT_MIN}) {
    HostResult r;
    r.record.pairCount = count;
    AutoConfigResultView(&r.record).AppendPair("QDHardDisk", "True");
    EXPECT_EQ(r.record.pairCount, count) << count;
    for (const OptionPair& pair : r.pairs) EXPECT_EQ(pair.keyword, nullptr) << count;
  }
}

// Checks both what is collected and what is asked, in order. The address comes first and decides
// whether the rest is asked at all; the RAM disk comes last and is asked only if the hard disk
// gave no yes.
TEST_F(CollectorTest, LibrarySource) {
  struct Case {
    const char* name;
    // A plain function pointer: the lambdas in the table capture nothing, so they convert to it.
    void (*answers)(FakeOptionLibrary&);
    bool addressAnswered;
    Pairs pairs;
    std::vector<std::string> asked;
  };
  // The order is part of the expectation, since asked is compared as a list.
  const std::vector<std::string> all = {"_KTZADC_NetworkAddress", "DuplexModule", "NumberOfInputTray",
                                        "MemorySizeInMByte",      "HardDisk",     "RamDisk"};
  // The RAM disk is the last name, so dropping it gives the list for a printer with a hard disk.
  std::vector<std::string> withoutRamDisk = all;
  withoutRamDisk.pop_back();
  const Case cases[] = {
      {"every option, RAM disk only",
       [](FakeOptionLibrary& f) {
         // The hard disk answers 0 and the RAM disk 1: either of them is enough for "QDHardDisk"
         // to be "True".
         f.Number("DuplexModule", 1), f.Number("NumberOfInputTray", 3), f.Number("MemorySizeInMByte", 512);
         f.Number("HardDisk", 0), f.Number("RamDisk", 1);
       },
       true,
       {{"QDDuplexOption", "True"},
        {"QDPaperTrayConfiguration", "1TrayModule"},
        {"InstalledMemory", "512Meg"},
        {"QDHardDisk", "True"}},
       all},
      {"a hard disk: the RAM disk is not asked for",
       [](FakeOptionLibrary& f) {
         // 0x100 has a zero low byte, so "True" shows that the duplex value is not judged by its
         // low byte alone. A memory size of 1281 is one past the largest option and falls back to
         // "256Meg".
         f.Number("DuplexModule", 0x100), f.Number("NumberOfInputTray", 3), f.Number("MemorySizeInMByte", 1281);
         f.Number("HardDisk", 1);
       },
       true,
       {{"QDDuplexOption", "True"},
        {"QDPaperTrayConfiguration", "1TrayModule"},
        {"InstalledMemory", "256Meg"},
        {"QDHardDisk", "True"}},
       withoutRamDisk},
      {"everything but the address fails",
       [](FakeOptionLibrary& f) {
         // Failed queries still produce the duplex, tray and hard disk pairs with their negative
         // value. Only memory has no such default, so its pair is missing.
         for (const char* n : {"DuplexModule", "NumberOfInputTray", "MemorySizeInMByte", "HardDisk", "RamDisk"})
           f.Fail(n, 5);
       },
       true,
       {{"QDDuplexOption", "False"}, {"QDPaperTrayConfiguration", "None"}, {"QDHardDisk", "False"}},
       all},
      {"everything but the address is missing",
       [](FakeOptionLibrary&) {},
       true,
       {{"QDDuplexOption", "False"}, {"QDPaperTrayConfiguration", "None"}, {"QDHardDisk", "False"}},
       all},
      {"two trays, no duplex unit, no disks",
       [](FakeOptionLibrary& f) {
         // Only a count of exactly 3 gives "1TrayModule"; 2 here and 4 in the next case both give
         // "None".
         f.Number("DuplexModule", 0), f.Number("NumberOfInputTray", 2), f.Number("MemorySizeInMByte", 768);
         f.Number("HardDisk", 0), f.Number("RamDisk", 0);
       },
       true,
       {{"QDDuplexOption", "False"},
        {"QDPaperTrayConfiguration", "None"},
        {"InstalledMemory", "768Meg"},
        {"QDHardDisk", "False"}},
       all},
      {"four trays; the hard disk query fails and the RAM disk answers",
       [](FakeOptionLibrary& f) { f.Number("NumberOfInputTray", 4), f.Fail("HardDisk", 9), f.Number("RamDisk", 1); },
       true,
       {{"QDDuplexOption", "False"}, {"QDPaperTrayConfiguration", "None"}, {"QDHardDisk", "True"}},
       all},
      {"the address fails: nothing else is asked",
       [](FakeOptionLibrary& f) { f.Fail("_KTZADC_NetworkAddress", 3); },
       false,
       {},
       {"_KTZADC_NetworkAddress"}},
  };
  for (const Case& c : cases) {
    FakeOptionLibrary& fake = FakeLibrary();
    // Replaces the answers, and the lists of names, contexts and indexes with them, so nothing
    // from the previous case is compared.
    fake = FakeOptionLibrary{};
    // Set before the case's own answers, so that the last case can turn the address into a
    // failure.
    fake.Text("_KTZADC_NetworkAddress", "192.0.2.17");
    c.answers(fake);
    // CollectInstalledOptions is called directly here, without the request around it, so the test
    // accepts the path itself. Accepting the same path again in later cases must succeed as well.
    ASSERT_NE(AcceptOptionLibraryPath(kPath.c_str()), nullptr);
    HostResult r;
    // Only its address matters: the library must receive the very pointer the host passed.
    int context = 0;
    CollectInstalledOptions(kPath.c_str(), &context, &r.record);
    EXPECT_EQ(r.Collected(), c.pairs) << c.name;
    EXPECT_EQ(fake.asked, c.asked) << c.name;
    // Each query gets the host's context unchanged and, below, index 0.
    for (void* passed : fake.contexts) EXPECT_EQ(passed, &context) << c.name;
    for (std::uint32_t index : fake.indexes) EXPECT_EQ(index, 0u) << c.name;
    // The last case must leave the field as the host filled it, which is not the same as leaving
    // it empty.
    if (c.addressAnswered)
      EXPECT_STREQ(r.record.networkAddress, "192.0.2.17") << c.name;
    else
      EXPECT_TRUE(r.AddressUntouched()) << c.name << ": a failed address query leaves the field as it was";
  }
}

// The field takes 41 characters and a terminator: 41 is kept whole, 42 loses one and 300 is cut to
// 41.
TEST_F(CollectorTest, LibraryTextsAreCutToTheirField) {
  ASSERT_NE(AcceptOptionLibraryPath(kPath.c_str()), nullptr);
  struct Case {
    std::size_t length;
    std::size_t kept;
  };
  // An empty text is still an answer: it writes the terminator at byte 0 and leaves the other
  // bytes alone.
  for (const Case c : {Case{41, 41}, Case{42, 41}, Case{300, 41}, Case{0, 0}}) {
    const std::string address(c.length, '7');
    FakeLibrary().Text("_KTZADC_NetworkAddress", address);
    HostResult r;
    CollectInstalledOptions(kPath.c_str(), nullptr, &r.record);
    EXPECT_EQ(std::string(r.record.networkAddress), address.substr(0, c.kept)) << c.length;
    // Only the text and its terminator are written; the next field keeps the host's bytes.
    for (std::size_t i = c.kept + 1; i < sizeof r.record.networkAddress; ++i)
      EXPECT_EQ(static_cast<std::uint8_t>(r.record.networkAddress[i]), kHostByte) << c.length << " at " << i;
    // The community name comes directly behind the address, so it would be the first to suffer
    // from a text that is too long. The collector itself does not write it in any case.
    for (char byte : r.record.communityName) EXPECT_EQ(static_cast<std::uint8_t>(byte), kHostByte) << c.length;
  }
}

// The spooler source differs from the library in three ways: the trays come before the duplex
// unit, no address is written, and a missing or wrongly sized value ends the collection instead of
// giving a negative pair. The RAM disk is the exception: without a usable value it counts as
// absent.
TEST_F(CollectorTest, SpoolerSource) {
  struct Case {
    const char* name;
    void (*values)(FakePrinter&);
    Pairs pairs;
    // The value names in the order they were read. The name that fails is included, so the list
    // shows where the collection stopped.
    std::vector<std::string> read;
  };
  const std::vector<std::string> all = {"LM_InputTray", "LM_DuplexModule", "LM_MemorySizeInMByte", "LM_HardDisk",
                                        "LM_RamDisk"};
  // The names up to and including the nth. first(2) means that the duplex value was the last one
  // read.
  const auto first = [&](std::size_t n) { return std::vector<std::string>(all.begin(), all.begin() + n); };
  auto fitted = [](FakePrinter& p) {
    // The stored sizes matter as much as the values: four bytes for trays and memory, two for the
    // duplex unit and the disks. Several cases below change just the size.
    p.Set<std::uint32_t>("LM_InputTray", 3), p.Set<std::uint16_t>("LM_DuplexModule", 1);
    p.Set<std::uint32_t>("LM_MemorySizeInMByte", 512), p.Set<std::uint16_t>("LM_HardDisk", 0);
    p.Set<std::uint16_t>("LM_RamDisk", 1);
  };
  const Pairs fittedPairs = {{"QDPaperTrayConfiguration", "1TrayModule"},
                             {"QDDuplexOption", "True"},
                             {"InstalledMemory", "512Meg"},
                             {"QDHardDisk", "True"}};
  const Case cases[] = {
      {"every value", fitted, fittedPairs, all},
      {"a hard disk: the RAM disk is not read",
       [](FakePrinter& p) {
         p.Set<std::uint32_t>("LM_InputTray", 2), p.Set<std::uint16_t>("LM_DuplexModule", 0);
         // -1 is negative as a signed size and gives "256Meg"; 0x8000 is not zero, so it counts as
         // a hard disk and the RAM disk is not read.
         p.Set<std::int32_t>("LM_MemorySizeInMByte", -1), p.Set<std::uint16_t>("LM_HardDisk", 0x8000);
       },
       {{"QDPaperTrayConfiguration", "None"},
        {"QDDuplexOption", "False"},
        {"InstalledMemory", "256Meg"},
        {"QDHardDisk", "True"}},
       first(4)},
      {"no RAM disk value",
       [](FakePrinter& p) {
         p.Set<std::uint32_t>("LM_InputTray", 3), p.Set<std::uint16_t>("LM_DuplexModule", 1);
         // No RAM disk value is set. It is still read, because the hard disk says 0, and its
         // absence gives "False" rather than ending without the pair.
         p.Set<std::uint32_t>("LM_MemorySizeInMByte", 1280), p.Set<std::uint16_t>("LM_HardDisk", 0);
       },
       {{"QDPaperTrayConfiguration", "1TrayModule"},
        {"QDDuplexOption", "True"},
        {"InstalledMemory", "1280Meg"},
        {"QDHardDisk", "False"}},
       all},
      {"RAM disk too large for its buffer",
       [](FakePrinter& p) {
         p.Set<std::uint32_t>("LM_InputTray", 3), p.Set<std::uint16_t>("LM_DuplexModule", 1);
         p.Set<std::uint32_t>("LM_MemorySizeInMByte", 512), p.Set<std::uint16_t>("LM_HardDisk", 0);
         // Four bytes do not fit the two-byte value, so the 1 in them is not used and the disk
         // pair becomes "False".
         p.Set<std::uint32_t>("LM_RamDisk", 1);
       },
       {fittedPairs[0], fittedPairs[1], fittedPairs[2], {"QDHardDisk", "False"}},
       all},
      {"RAM disk of one byte fills the low byte",
       [](FakePrinter& p) {
         p.Set<std::uint32_t>("LM_InputTray", 3), p.Set<std::uint16_t>("LM_DuplexModule", 1);
         p.Set<std::uint32_t>("LM_MemorySizeInMByte", 512), p.Set<std::uint16_t>("LM_HardDisk", 0);
         // A shorter RAM disk value is accepted: its one byte becomes the low byte of the two,
         // giving 1. A tray count that is too short, further down, ends the collection instead.
         p.Set<std::uint8_t>("LM_RamDisk", 1);
       },
       fittedPairs, all},
      {"duplex stored in four bytes",
       [](FakePrinter& p) { p.Set<std::uint32_t>("LM_InputTray", 3), p.Set<std::uint32_t>("LM_DuplexModule", 1); },
       {fittedPairs[0]},
       first(2)},
      {"tray count stored in two bytes", [](FakePrinter& p) { p.Set<std::uint16_t>("LM_InputTray", 3); }, {}, first(1)},
      {"no values at all", [](FakePrinter&) {}, {}, first(1)},
      {"no memory value",
       [](FakePrinter& p) { p.Set<std::uint32_t>("LM_InputTray", 1), p.Set<std::uint16_t>("LM_DuplexModule", 1); },
       {{"QDPaperTrayConfiguration", "None"}, {"QDDuplexOption", "True"}},
       first(3)},
      {"no hard disk value",
       [](FakePrinter& p) {
         p.Set<std::uint32_t>("LM_InputTray", 3), p.Set<std::uint16_t>("LM_DuplexModule", 1);
         // Without a hard disk value there is no "QDHardDisk" pair at all, unlike the library
         // source, which reports "False" when that query fails.
         p.Set<std::uint32_t>("LM_MemorySizeInMByte", 512);
       },
       {fittedPairs[0], fittedPairs[1], fittedPairs[2]},
       first(4)},
  };
  // Both ways a spooler may answer a missing value; the outcome must not differ.
  for (bool missingReportsBufferSize : {true, false}) {
    // The whole table runs once for each way of answering, and the expectations are the same both
    // times.
    for (const Case& c : cases) {
      FakePrinter printer;
      printer.missingReportsBufferSize = missingReportsBufferSize;
      c.values(printer);
      HostResult r;
      // A printer in the record is what selects the spooler source; the path passed below must
      // then go unused.
      r.record.printerHandle = &printer;
      const std::string name = std::string(c.name) + (missingReportsBufferSize ? " (Wine)" : "");
      CollectInstalledOptions(kPath.c_str(), nullptr, &r.record);
      EXPECT_EQ(r.Collected(), c.pairs) << name;
      EXPECT_EQ(printer.reads, c.read) << name;
      // The printer's values hold no network address, so this source must leave the field to the
      // host.
      EXPECT_TRUE(r.AddressUntouched()) << name;
    }
  }
  // Failed loads are counted too, so even an attempt that came to nothing would show.
  EXPECT_EQ(Loader().loads + Loader().failedLoads, 0) << "the spooler source asks the library nothing";
}

// Request 1003 through OupmFunction, as the host calls it.
class AutoConfigurationTest : public CollectorTest {
 protected:
  // A record as the host would pass it, with 16 guard bytes on either side and a snapshot to
  // compare with. The record points to the pairs in this same object, so it must not be copied.
  struct Record {
    alignas(16) std::uint8_t bytes[16 + sizeof(AutoConfigResult) + 16];
    std::uint8_t host[sizeof bytes];  // the bytes as the host handed them over
    OptionPair pairs[4] = {};
    explicit Record(void* printer = nullptr) {
      std::memset(bytes, kHostByte, sizeof bytes);
      // The pointers are set before the snapshot is taken; otherwise Changed would report them as
      // written by the module.
      result()->pairs = pairs;
      result()->printerHandle = printer;
      std::memcpy(host, bytes, sizeof bytes);
    }
    AutoConfigResult* result() { return reinterpret_cast<AutoConfigResult*>(bytes + 16); }
    // Offsets in [from, to) of the record whose bytes the module changed.
    std::vector<std::size_t> Changed(std::size_t from, std::size_t to) const {
      // Returns the offsets rather than a yes or no, so a failing test prints which bytes moved.
      // The end is exclusive: Changed(16, 58) covers the network address and stops before the
      // community name at 58.
      std::vector<std::size_t> out;
      for (std::size_t i = from; i < to; ++i)
        if (bytes[16 + i] != host[16 + i]) out.push_back(i);
      return out;
    }
    bool GuardsIntact() const {
      // One loop walks both guards: byte i in front of the record and byte i behind it.
      for (std::size_t i = 0; i < 16; ++i)
        if (bytes[i] != kHostByte || bytes[16 + sizeof(AutoConfigResult) + i] != kHostByte) return false;
      return true;
    }
  };

  static std::intptr_t Run(std::uint32_t model, const char* path, void* context, Record* record,
                           std::uint32_t size = sizeof(AutoConfigRequest)) {
    AutoConfigRequest request;
    // Bytes of the request that are not set below hold junk instead of zeros, so a module that
    // relied on them would be noticed.
    std::memset(&request, 0xEE, sizeof request);
    // Normally the true size; the refused requests pass other values to see them turned away.
    request.size = size;
    request.libraryPath = path;
    request.hostContext = context;
    return Call(OUPM_REQ_AUTO_CONFIGURE, model, &request, record->result());
  }
};

// The community name and the version come from the library even when the options come from the
// printer, and even when the printer's data breaks off.
TEST_F(AutoConfigurationTest, CommunityNameAndVersionFollowEitherSource) {
  FakeOptionLibrary& fake = FakeLibrary();
  fake.Text("_KTZADC_NetworkAddress", "192.0.2.17");
  // With a hard disk present the RAM disk is not asked for, which keeps the number of loads below
  // at seven.
  fake.Number("HardDisk", 1);
  fake.Text("_KTZADC_CommunityName", "public");
  fake.Number("_KTZADC_SNMPVersion", 3);
  int context = 0;

  Record fromLibrary;
  Run(k7720DN, kPath.c_str(), &context, &fromLibrary);
  EXPECT_EQ(fromLibrary.result()->pairCount, 3);  // duplex, tray, disk: no memory answer
  EXPECT_STREQ(fromLibrary.result()->communityName, "public");
  EXPECT_EQ(fromLibrary.result()->snmpVersion, 3);
  // The library is loaded anew for each query, failed ones included, so the number of loads equals
  // the number of queries.
  EXPECT_EQ(Loader().loads, 7) << "address, duplex, trays, memory, hard disk, community, version";
  EXPECT_EQ(fake.asked.back(), "_KTZADC_SNMPVersion");
  EXPECT_TRUE(fromLibrary.GuardsIntact());
  for (void* c : fake.contexts) EXPECT_EQ(c, &context);

  // A printer whose data ends early: the collector fails, the SNMP settings are still asked.
  FakePrinter printer;
  // Only the tray count is there, so the collector writes one pair and stops at the missing duplex
  // value.
  printer.Set<std::uint32_t>("LM_InputTray", 3);
  Record fromPrinter(&printer);
  // The names are cleared but the load count is not: the two SNMP queries of the second request
  // take it from 7 to 9.
  fake.asked.clear();
  Run(k7720N, kPath.c_str(), &context, &fromPrinter);
  EXPECT_EQ(fromPrinter.result()->pairCount, 1);
  EXPECT_EQ(fake.asked, (std::vector<std::string>{"_KTZADC_CommunityName", "_KTZADC_SNMPVersion"}));
  EXPECT_EQ(Loader().loads, 9);
  EXPECT_STREQ(fromPrinter.result()->communityName, "public");
  EXPECT_EQ(fromPrinter.result()->snmpVersion, 3);
  EXPECT_EQ(fromPrinter.Changed(16, 58), std::vector<std::size_t>{}) << "the network address is the host's";
  EXPECT_TRUE(fromPrinter.GuardsIntact());
}

// The host promises no alignment: request, result and pair array at odd
// addresses get the same answers, read and written byte by byte.
TEST_F(AutoConfigurationTest, RecordsAtOddAddresses) {
  FakeOptionLibrary& fake = FakeLibrary();
  fake.Text("_KTZADC_NetworkAddress", "192.0.2.17");
  fake.Number("DuplexModule", 1), fake.Number("NumberOfInputTray", 3), fake.Number("MemorySizeInMByte", 512);
  fake.Number("HardDisk", 1);
  fake.Text("_KTZADC_CommunityName", "public");
  fake.Number("_KTZADC_SNMPVersion", 2);

  // The arrays start on a multiple of 16, so the offsets 1, 3 and 5 give odd addresses on each run
  // instead of by chance.
  alignas(16) std::uint8_t in[1 + sizeof(AutoConfigRequest)];
  alignas(16) std::uint8_t out[3 + sizeof(AutoConfigResult)];
  alignas(16) std::uint8_t pairs[5 + 4 * sizeof(OptionPair)];
  std::memset(out, kHostByte, sizeof out);
  std::memset(pairs, 0, sizeof pairs);
  AutoConfigRequest request = {};
  request.size = sizeof request;
  request.libraryPath = kPath.c_str();
  // Copied in as bytes, since writing through a typed pointer to an odd address would be undefined
  // in the test itself.
  std::memcpy(in + 1, &request, sizeof request);
  std::uint8_t* const result = out + 3;
  std::uint8_t* const room = pairs + 5;
  void* const printer = nullptr;
  // The address of the pair array is stored at an odd address and is odd itself, so both reading
  // the pointer and writing the pairs are put to the test.
  std::memcpy(result + offsetof(AutoConfigResult, pairs), &room, sizeof room);
  std::memcpy(result + offsetof(AutoConfigResult, printerHandle), &printer, sizeof printer);

  Call(OUPM_REQ_AUTO_CONFIGURE, k7720DN, in + 1, result);

  AutoConfigResult read;
  // Copied back to aligned objects before a field is looked at, for the same reason.
  std::memcpy(&read, result, sizeof read);
  OptionPair collected[4];
  std::memcpy(collected, room, sizeof collected);
  // ASSERT, because the loop below reads four pairs, and an unwritten one holds null pointers that
  // cannot be compared with a string.
  ASSERT_EQ(read.pairCount, 4);
  const Pairs expected = {{"QDDuplexOption", "True"},
                          {"QDPaperTrayConfiguration", "1TrayModule"},
                          {"InstalledMemory", "512Meg"},
                          {"QDHardDisk", "True"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(collected[i].keyword, expected[i].first) << i;
    EXPECT_EQ(collected[i].option, expected[i].second) << i;
  }
  EXPECT_STREQ(read.networkAddress, "192.0.2.17");
  EXPECT_STREQ(read.communityName, "public");
  EXPECT_EQ(read.snmpVersion, 2);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(out[i], kHostByte) << "byte " << i << " before the record";
}

// A failed address ends the option queries but not the SNMP ones, so the library is loaded three
// times: address, community name, version.
TEST_F(AutoConfigurationTest, FailedAnswersClearTheSnmpFields) {
  FakeOptionLibrary& fake = FakeLibrary();
  fake.Fail("_KTZADC_NetworkAddress", 4);
  fake.Fail("_KTZADC_CommunityName", 4);
  fake.Fail("_KTZADC_SNMPVersion", 5);
  Record r;
  Run(k7720DN, kPath.c_str(), nullptr, &r);
  EXPECT_EQ(r.result()->pairCount, 0);
  EXPECT_EQ(r.result()->communityName[0], '\0');
  EXPECT_EQ(r.result()->snmpVersion, 0);
  EXPECT_EQ(r.Changed(16, 58), std::vector<std::size_t>{}) << "a failed address query leaves the field";
  // Offset 58, the first byte of the name, is left out of the range because it must change. One
  // zero byte makes the text empty; clearing more would overwrite the host's bytes.
  EXPECT_EQ(r.Changed(59, 92), std::vector<std::size_t>{}) << "only the community name's first byte is cleared";
  EXPECT_EQ(Loader().loads, 3);
  EXPECT_TRUE(r.GuardsIntact());
}

// The field holds 33 characters and a terminator, so 47 of the 80 are dropped. The version
// directly behind it must still be right. No address answer is set, which does not stop these two
// queries.
TEST_F(AutoConfigurationTest, LongCommunityNameIsCutToItsField) {
  FakeLibrary().Text("_KTZADC_CommunityName", std::string(80, 'c'));
  FakeLibrary().Number("_KTZADC_SNMPVersion", 1);
  Record r;
  Run(k7720DN, kPath.c_str(), nullptr, &r);
  EXPECT_EQ(std::string(r.result()->communityName), std::string(33, 'c'));
  EXPECT_EQ(r.result()->snmpVersion, 1);
  // Offsets 96 to 103 follow the version, so a version written wider than four bytes would show
  // here.
  EXPECT_EQ(r.Changed(96, 104), std::vector<std::size_t>{}) << "the printer handle is the host's";
}

// An empty path, accepted before any latch, stays this request's path: a
// path latched meanwhile (here by the first load's hook, as another thread
// would) is not loaded by its later queries.
TEST_F(AutoConfigurationTest, EmptyPathRequestLoadsNothingWhenAPathIsLatchedMeanwhile) {
  FakeOptionLibrary& fake = FakeLibrary();
  fake.Text("_KTZADC_NetworkAddress", "192.0.2.17");
  fake.Text("_KTZADC_CommunityName", "public");
  fake.Number("_KTZADC_SNMPVersion", 3);
  // The hook removes itself first, so it runs for the first load only. It then latches a path in
  // the middle of the request, between the acceptance of the empty path and the later queries.
  Loader().beforeLoad = [](const char*) {
    Loader().beforeLoad = nullptr;
    EXPECT_NE(AcceptOptionLibraryPath(kPath.c_str()), nullptr);
  };
  Record r;
  Run(k7720DN, "", nullptr, &r);
  // A null hook proves that it ran, that is, that a load was attempted. Without this, the zero
  // loads below could also mean that the path was never latched.
  EXPECT_EQ(Loader().beforeLoad, nullptr) << "the request loaded nothing at all";
  // Counts the loads that succeeded. Had a later query picked up the newly latched path, the fake
  // library would have been loaded and its community name would be in the record.
  EXPECT_EQ(Loader().loads, 0) << "a library the request never named";
  EXPECT_EQ(r.result()->pairCount, 0);
  EXPECT_EQ(r.result()->communityName[0], '\0');
  EXPECT_EQ(r.result()->snmpVersion, 0);

  Record latched;  // the next request with the latched path reads it
  // Shows that the latch made by the hook took effect and that the fake does answer, so the empty
  // results above come from the request's own path.
  Run(k7720DN, kPath.c_str(), nullptr, &latched);
  EXPECT_STREQ(latched.result()->communityName, "public");
}

// A refused request is not a failed answer: the pair count becomes 0, but the community name and
// the version are not cleared.
TEST_F(AutoConfigurationTest, RefusedRequestsWriteOnlyThePairCount) {
  for (const RefusedRequest& c : kRefusedRequests) {
    // Declared outside the call because c.Path is handed this string to work with, and it has to
    // last until Run returns.
    std::string path;
    Record r;
    Run(c.model, c.Path(path), nullptr, &r, c.size);
    EXPECT_EQ(r.result()->pairCount, 0) << c.name;
    // Starts at 4, just behind the pair count, and runs to the end of the record.
    EXPECT_EQ(r.Changed(4, sizeof(AutoConfigResult)), std::vector<std::size_t>{}) << c.name;
    EXPECT_TRUE(r.GuardsIntact()) << c.name;
    // An empty latched path means that none has been accepted yet. If a refused request could
    // latch its path, the valid one further down would be turned away.
    EXPECT_EQ(ProcessOptionLibraryBinding().LatchedPath()[0], '\0') << c.name << ": nothing latched";
  }
  // Refusal has to come before the library is touched, so not even a failed load is allowed.
  EXPECT_EQ(Loader().loads + Loader().failedLoads, 0);

  // Then a path that fits is latched, and other paths are refused.
  Record latched;
  Run(k7720DN, kPath.c_str(), nullptr, &latched);
  EXPECT_EQ(latched.result()->pairCount, 0);  // the fake has no address answer
  EXPECT_GT(Loader().loads, 0);
  // Taken after the accepted request, so that the last check measures the refused one alone.
  const int loads = Loader().loads;
  Record other;
  // The same path in capital letters. Windows would find the same file, but the text differs from
  // the latched one, so the request is refused: nothing behind the count changes and no load is
  // added.
  Run(k7720DN, "C:\\DRIVERS\\VELTRA\\QDPSCSSX.DLL", nullptr, &other);
  EXPECT_EQ(other.Changed(4, sizeof(AutoConfigResult)), std::vector<std::size_t>{});
  EXPECT_EQ(Loader().loads, loads);
}

}  // namespace
}  // namespace dezariz::test
