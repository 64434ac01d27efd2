// Many threads at once through the real export, with the stand-in option
// library really loaded: requests 1003 with different and equal library paths
// right after a load (exactly one path latched, whole, in every round), then
// every request from many threads, each answer compared with the answer the
// same request gets on one thread.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "client/request_shapes.h"
#include "tests/autoconfig/wine_support.h"

namespace dezariz::test {
namespace {

// Copies of the stand-in under folders of different letters and lengths, so
// that a path made of two of them names a file nobody named.
class LibraryCopies {
 public:
  explicit LibraryCopies(int count) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    root = std::string(temp) + "dezariz-race";
    CreateDirectoryA(root.c_str(), nullptr);
    for (int i = 0; i < count; ++i) {
      // Long ones: the longer the copy into the latch, the wider a race's window.
      const std::string folder = root + "\\" + std::string(90 + 8 * i, static_cast<char>('a' + i));
      CreateDirectoryA(folder.c_str(), nullptr);
      folders.push_back(folder);
      paths.push_back(folder + "\\qdpscssx.dll");
      copied = copied && CopyFileA(StandInLibraryPath().c_str(), paths.back().c_str(), FALSE) != 0;
    }
  }
  ~LibraryCopies() {
    for (const std::string& p : paths) DeleteFileA(p.c_str());
    for (const std::string& f : folders) RemoveDirectoryA(f.c_str());
    RemoveDirectoryA(root.c_str());
  }
  bool ready() const { return copied; }
  const std::string& operator[](std::size_t i) const { return paths[i]; }

 private:
  std::string root;
  std::vector<std::string> folders, paths;
  bool copied = true;
};

// A request 1003's answer with the host's own pointer taken out, so that
// answers from different records compare.
struct Answer {
  std::vector<std::uint8_t> record;  // with its guards; the pairs pointer zeroed
  std::vector<std::pair<std::string, std::string>> pairs;
  bool operator==(const Answer&) const = default;
};

Answer AnswerOf(HostRecord& r) {
  Answer a;
  a.record.assign(r.bytes, r.bytes + sizeof r.bytes);
  if (r.result()->pairs != r.pairs) a.record.clear();  // the host's pointer was overwritten: no answer compares
  std::memset(&a.record[16 + 8], 0, 8);
  for (int i = 0; i < r.result()->pairCount && i < 4; ++i) a.pairs.emplace_back(r.pairs[i].keyword, r.pairs[i].option);
  return a;
}

Answer AutoConfigure(const FreshModule& module, const char* path, void* context) {
  AutoConfigRequest request = {};
  request.size = sizeof request;
  request.libraryPath = path;
  request.hostContext = context;
  HostRecord record;
  module.Call(1003, 8742, &request, record.result());
  return AnswerOf(record);
}

// Threads that each run `work(index)` once, all let go at the same moment:
// they spin on one flag, since waking from an event staggers them.
template <typename Work>
void RaceThreads(int count, Work work) {
  struct Shared {
    Work* work;
    std::atomic<bool> go{false};
    std::atomic<int> waiting{0};
  } shared{&work};
  struct Start {
    Shared* shared;
    int index;
  };
  std::vector<Start> starts(count);
  std::vector<HANDLE> threads;
  for (int i = 0; i < count; ++i) {
    starts[i] = {&shared, i};
    threads.push_back(CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
          const Start* s = static_cast<Start*>(p);
          s->shared->waiting.fetch_add(1);
          while (!s->shared->go.load()) YieldProcessor();
          (*s->shared->work)(s->index);
          return 0;
        },
        &starts[i], 0, nullptr));
  }
  while (shared.waiting.load() < count) Sleep(0);
  shared.go.store(true);
  WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
  for (HANDLE t : threads) CloseHandle(t);
}

TEST(Concurrency, RacingLatchesKeepExactlyOnePathWhole) {
  constexpr int kThreads = 16;
  const LibraryCopies copies(kThreads);
  ASSERT_TRUE(copies.ready());
  const DescriptionFile description(kFitted);
  const std::string tooLong = copies[kThreads - 1] + std::string(300, 'z');

  // On one thread: what a latched path gets, and what a refused one gets.
  Answer accepted, refused;
  {
    FreshModule module;
    ASSERT_TRUE(module.Loaded());
    accepted = AutoConfigure(module, copies[0].c_str(), description.Context());
    refused = AutoConfigure(module, copies[1].c_str(), description.Context());
  }
  ASSERT_EQ(accepted.pairs.size(), 4u);
  ASSERT_TRUE(refused.pairs.empty());

  struct Case {
    const char* name;
    int rounds;
    // The path of each thread: an index into the copies, -1 for null, -2 for one too long.
    std::vector<int> paths;
  };
  std::vector<int> distinct, four, same(kThreads, 3), mixed;
  for (int i = 0; i < kThreads; ++i) {
    distinct.push_back(i);
    four.push_back(i % 4);
    mixed.push_back(i % 4 == 0 ? -1 : i % 4 == 1 ? -2 : i);
  }
  const Case cases[] = {
      {"16 different paths", 60, distinct},
      {"4 paths, 4 threads each", 30, four},
      {"one path on every thread", 8, same},
      {"null and too-long paths among different ones", 40, mixed},
  };

  int requests = 0;
  for (const Case& c : cases) {
    int tornOrDouble = 0;
    for (int round = 0; round < c.rounds; ++round) {
      FreshModule module;
      ASSERT_TRUE(module.Loaded());
      std::vector<Answer> answers(kThreads);
      RaceThreads(kThreads, [&](int i) {
        const int p = c.paths[i];
        answers[i] = AutoConfigure(module,
                                   p == -1   ? nullptr
                                   : p == -2 ? tooLong.c_str()
                                             : copies[p].c_str(),
                                   description.Context());
      });
      requests += kThreads;

      // Exactly the threads of one path were let through, each with the single-thread answer.
      int winner = -100;
      bool sound = true;
      for (int i = 0; i < kThreads; ++i) {
        if (answers[i] == refused) continue;
        sound = sound && answers[i] == accepted && c.paths[i] >= 0 && (winner == -100 || winner == c.paths[i]);
        winner = c.paths[i];
      }
      sound = sound && winner >= 0;  // the first latch of a fresh load always succeeds
      for (int i = 0; i < kThreads; ++i) sound = sound && (answers[i] == (c.paths[i] == winner ? accepted : refused));
      // The latched text is that path, whole: afterwards it alone is accepted.
      for (int p : c.paths) {
        if (p < 0) continue;
        const Answer later = AutoConfigure(module, copies[p].c_str(), description.Context());
        ++requests;
        sound = sound && later == (p == winner ? accepted : refused);
      }
      if (!sound) ++tornOrDouble;
    }
    EXPECT_EQ(tornOrDouble, 0) << c.name << ": rounds with no, two or a torn latched path, of " << c.rounds;
    std::printf("%s: %d rounds of %d threads, %d faulty\n", c.name, c.rounds, kThreads, tornOrDouble);
  }
  RecordProperty("requests1003", requests);
}

// One request of the mixed table: its code, model, `in`, and the width of `out`.
struct Request {
  std::int32_t code;
  std::uint32_t model;
  std::intptr_t in;
  std::size_t width;
};

TEST(Concurrency, MixedRequestsFromManyThreadsGiveTheSingleThreadAnswers) {
  constexpr int kThreads = 16;
  constexpr int kCallsPerThread = 4000;
  const DescriptionFile description(kFitted);
  const std::string library = StandInLibraryPath();
  const std::string other = StandInWithoutStringPath();
  FreshModule module;
  ASSERT_TRUE(module.Loaded());
  ASSERT_EQ(AutoConfigure(module, library.c_str(), description.Context()).pairs.size(), 4u);

  static const char kSettings[] =
      "KTPaperTrayConfiguration\0"
      "1TrayModule\0";
  static const char* const kPair[] = {"*UseFormTrayTable", "x"};
  static const std::uint32_t kCapacity = 64;
  static OptionLibraryInfo infoTemplate = {};
  infoTemplate.size = sizeof infoTemplate;
  AutoConfigRequest latched = {sizeof(AutoConfigRequest), 0, library.c_str(), description.Context(), 0};
  AutoConfigRequest elsewhere = {sizeof(AutoConfigRequest), 0, other.c_str(), description.Context(), 0};

  const auto in = [](const void* p) { return reinterpret_cast<std::intptr_t>(p); };
  const auto sampleIn = [&](client::InKind kind) -> std::intptr_t {
    switch (kind) {
      case client::InKind::kCode:
        return 1003;
      case client::InKind::kText:
        return in("x");
      case client::InKind::kTextPair:
        return in(kPair);
      case client::InKind::kCapacity:
        return in(&kCapacity);
      case client::InKind::kSettings:
        return in(kSettings);
      default:
        return 0;
    }
  };
  std::vector<Request> table;
  for (std::uint32_t model : {8741u, 8742u, 1u, 0x10000u + 8742u}) {
    for (const client::RequestShape& shape : client::kRequestShapes) {
      if (shape.in == client::InKind::kAutoConfig) {
        table.push_back({shape.code, model, in(&latched), 0});
        table.push_back({shape.code, model, in(&elsewhere), 0});
      } else {
        const bool list = shape.answer == client::AnswerKind::kMultiSz;
        table.push_back({shape.code, model, sampleIn(shape.in), list ? kCapacity : shape.width});
      }
    }
    // A product name and a keyword, not only any text; a code request 0
    // announces and nothing routes; no code at all.
    table.push_back(
        {OUPM_REQ_MODEL_BY_NAME, model, in("Veltra 7720DN"), client::ShapeOf<OUPM_REQ_MODEL_BY_NAME>().width});
    table.push_back(
        {OUPM_REQ_KEYWORD_NUMBER, model, in("InstalledMemory"), client::ShapeOf<OUPM_REQ_KEYWORD_NUMBER>().width});
    table.push_back({OUPM_REQ_IS_SUPPORTED, model, 108, client::ShapeOf<OUPM_REQ_IS_SUPPORTED>().width});
    table.push_back({108, model, 0, 16});
    table.push_back({-1, model, 0, 16});
  }

  // One call: the out bytes between guards (a 1003 answer as above), and the return value.
  using Result = std::pair<std::vector<std::uint8_t>, std::intptr_t>;
  const auto call = [&](const Request& r) -> Result {
    if (r.code == 1003) {
      HostRecord record;
      module.Call(1003, r.model, reinterpret_cast<const void*>(r.in), record.result());
      Answer a = AnswerOf(record);
      for (const auto& [keyword, option] : a.pairs) {
        a.record.insert(a.record.end(), keyword.begin(), keyword.end());
        a.record.insert(a.record.end(), option.begin(), option.end());
      }
      return {a.record, 0};
    }
    std::vector<std::uint8_t> out(16 + r.width + 16, 0xA5);
    if (r.code == 1002) std::memcpy(&out[16], &infoTemplate, sizeof infoTemplate);
    const std::intptr_t answer = module.Call(r.code, r.model, reinterpret_cast<const void*>(r.in), &out[16]);
    // Request 1006 answers with a pointer into this call's own buffer: only whether it copied compares.
    return {out, r.code == 1006 ? answer != 0 : answer};
  };

  std::vector<Result> single;
  for (const Request& r : table) single.push_back(call(r));

  std::vector<int> differences(kThreads, 0), calls(kThreads, 0);
  std::vector<std::string> firstDifference(kThreads);
  RaceThreads(kThreads, [&](int t) {
    for (int n = 0; n < kCallsPerThread; ++n) {
      const std::size_t i = (static_cast<std::size_t>(t) * 7 + static_cast<std::size_t>(n) * 5) % table.size();
      ++calls[t];
      if (call(table[i]) != single[i] && differences[t]++ == 0)
        firstDifference[t] = "request " + std::to_string(table[i].code) + " model " + std::to_string(table[i].model);
    }
  });
  int total = 0;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(differences[t], 0) << "thread " << t << ", first: " << firstDifference[t];
    total += calls[t];
  }
  std::printf("mixed: %d calls on %d threads over %zu requests\n", total, kThreads, table.size());
  RecordProperty("mixedCalls", total);
}

// The first requests 1003 of a load on two threads, one of them inside a
// DLL's attach and so holding the loader's lock: both finish. A module that
// held a lock of its own across its loader calls would leave the other
// thread waiting for the loader's lock inside it, and this one for its lock.
TEST(Concurrency, FirstRequestsFromInsideADllAttachAndFromAnotherThreadBothFinish) {
  const DescriptionFile description(kFitted);
  FreshModule module;
  ASSERT_TRUE(module.Loaded());
  const std::string library = StandInLibraryPath();
  const std::string entered = "dezariz-attach-asker-" + std::to_string(GetCurrentProcessId());
  HANDLE enteredEvent = CreateEventA(nullptr, /*manualReset=*/TRUE, FALSE, entered.c_str());
  ASSERT_NE(enteredEvent, nullptr);
  SetEnvironmentVariableA("ATTACH_ASKER_ENTERED", entered.c_str());
  SetEnvironmentVariableA("ATTACH_ASKER_WAIT_MS", "300");  // the other thread's request is under way by then
  SetEnvironmentVariableA("ATTACH_ASKER_LIBRARY", library.c_str());
  SetEnvironmentVariableA("ATTACH_ASKER_DESCRIPTION", static_cast<const char*>(description.Context()));
  SetEnvironmentVariableA("ATTACH_ASKER_PAIRS", nullptr);

  struct Other {
    const FreshModule* module;
    HANDLE entered;
    const std::string* library;
    void* context;
    int pairs = -1;
  } other{&module, enteredEvent, &library, description.Context()};
  HANDLE otherThread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* o = static_cast<Other*>(p);
        WaitForSingleObject(o->entered, INFINITE);
        AutoConfigRequest request = {};
        request.size = sizeof request;
        request.libraryPath = o->library->c_str();
        request.hostContext = o->context;
        HostRecord record;
        o->module->Call(1003, 8742, &request, record.result());
        o->pairs = record.result()->pairCount;
        return 0;
      },
      &other, 0, nullptr);
  HANDLE attachThread = CreateThread(
      nullptr, 0,
      [](void*) -> DWORD {
        const std::string asker = ProgramFolder() + "attach_asker.dll";
        HMODULE loaded = LoadLibraryA(asker.c_str());
        if (loaded != nullptr) FreeLibrary(loaded);
        return loaded != nullptr ? 0 : 1;
      },
      nullptr, 0, nullptr);
  ASSERT_NE(otherThread, nullptr);
  ASSERT_NE(attachThread, nullptr);
  HANDLE both[] = {otherThread, attachThread};
  if (WaitForMultipleObjects(2, both, /*waitAll=*/TRUE, 10000) != WAIT_OBJECT_0) {
    // Threads blocked for good inside the loader: nothing can end this process cleanly.
    std::fprintf(stderr, "FAILED: the two first requests 1003 still blocked after 10 s\n");
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  DWORD attachExit = 1;
  GetExitCodeThread(attachThread, &attachExit);
  EXPECT_EQ(attachExit, 0u) << "attach_asker.dll did not load";
  char pairs[16] = {};
  GetEnvironmentVariableA("ATTACH_ASKER_PAIRS", pairs, sizeof pairs);
  EXPECT_STREQ(pairs, "4") << "pairs of the request from inside the attach";
  EXPECT_EQ(other.pairs, 4) << "pairs of the request on the other thread";
  CloseHandle(otherThread);
  CloseHandle(attachThread);
  CloseHandle(enteredEvent);
}

}  // namespace
}  // namespace dezariz::test
