// The very first requests 1003 after a load, from many threads at once: they
// race to resolve the loader entries, to latch the path and to make the rooms.
// Built with ThreadSanitizer (the hosted-tsan preset) it shows every unordered
// access between them; in every flavour each thread gets the whole answer.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "autoconfig/host_records.h"
#include "autoconfig/option_library_binding.h"
#include "autoconfig/option_library_scratch.h"
#include "platform/hosted/loader_fakes.h"
#include "tests/support/module_under_test.h"

namespace dezariz::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

const std::string kPath = "C:\\Drivers\\Veltra\\qdpscssx.dll";
constexpr int kThreads = 8;

// Threads of one round that reached the library; the first answer of each
// waits a little for the others, so that they are inside at the same time.
std::atomic<int> arrived{0};

void MeetTheOthers() {
  arrived.fetch_add(1);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (arrived.load() < kThreads && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

std::int32_t Text(void*, const char* name, std::uint32_t, void* destination) {
  char* value = static_cast<char*>(destination);
  const std::string n = name;
  const char* text = n == "_KTZADC_NetworkAddress" ? "192.0.2.41" : n == "_KTZADC_CommunityName" ? "public" : nullptr;
  if (text == nullptr) return 2;
  if (n == "_KTZADC_NetworkAddress") MeetTheOthers();
  std::memcpy(value, text, std::strlen(text) + 1);
  return 0;
}

std::int32_t Integer(void*, const char* name, std::uint32_t, void* destination) {
  auto* value = static_cast<std::int32_t*>(destination);
  const std::string n = name;
  *value = n == "NumberOfInputTray" ? 3 : n == "MemorySizeInMByte" ? 512 : n == "_KTZADC_SNMPVersion" ? 2 : 0;
  return 0;
}

std::int32_t Boolean(void*, const char* name, std::uint32_t, void* destination) {
  auto* value = static_cast<std::uint16_t*>(destination);
  *value = std::string(name) == "HardDisk" ? 0 : 1;
  return 0;
}

struct Outcome {
  Pairs pairs;
  std::string address, community;
  std::int32_t version = -1;
  bool operator==(const Outcome&) const = default;
};

Outcome AutoConfigure() {
  AutoConfigRequest request = {};
  request.size = sizeof request;
  request.libraryPath = kPath.c_str();
  AutoConfigResult result = {};
  OptionPair pairs[4] = {};
  result.pairs = pairs;
  Call(1003, k7720DN, &request, &result);
  Outcome o;
  for (int i = 0; i < result.pairCount && i < 4; ++i) o.pairs.emplace_back(pairs[i].keyword, pairs[i].option);
  o.address = std::string(result.networkAddress, strnlen(result.networkAddress, sizeof result.networkAddress));
  o.community = std::string(result.communityName, strnlen(result.communityName, sizeof result.communityName));
  o.version = result.snmpVersion;
  return o;
}

TEST(FirstQueriesRace, ThreadsRacingRightAfterALoadEachGetTheWholeAnswer) {
  using platform::hosted::AsExport;
  platform::hosted::ResetLoader();
  platform::hosted::AddFakeLibrary(kPath, {{"KTZADC_GetValueBoolean", AsExport(&Boolean)},
                                           {"KTZADC_GetValueInteger", AsExport(&Integer)},
                                           {"KTZADC_GetValueString", AsExport(&Text)}});
  const Outcome expected = {{{"QDDuplexOption", "True"},
                             {"QDPaperTrayConfiguration", "1TrayModule"},
                             {"InstalledMemory", "512Meg"},
                             {"QDHardDisk", "True"}},
                            "192.0.2.41",
                            "public",
                            2};
  int faulty = 0;
  for (int round = 0; round < 30; ++round) {
    // As after a fresh load: nothing resolved, nothing latched, no room.
    ReleaseOptionLibraryScratch();
    ProcessOptionLibraryBinding().Reset();
    arrived = 0;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<Outcome> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        ready.fetch_add(1);
        while (!go.load()) std::this_thread::yield();
        outcomes[i] = AutoConfigure();
      });
    while (ready.load() < kThreads) std::this_thread::yield();
    go.store(true);
    for (std::thread& t : threads) t.join();
    for (const Outcome& o : outcomes)
      if (!(o == expected)) ++faulty;
  }
  EXPECT_EQ(faulty, 0) << "answers of 30 rounds x " << kThreads << " threads that were not whole";
  EXPECT_EQ(platform::hosted::Loader().frees, platform::hosted::Loader().loads);
  ReleaseOptionLibraryScratch();
  ProcessOptionLibraryBinding().Reset();
  platform::hosted::ResetLoader();
}

}  // namespace
}  // namespace dezariz::test
