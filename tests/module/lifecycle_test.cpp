// Load and unload on the stand-ins: the order of the attach, what a refused
// load releases, and the loader's other notifications.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "autoconfig/option_library_scratch.h"
#include "common/module_state.h"
#include "platform/hosted/runtime_stand_ins.h"
#include "platform/hosted/virtual_memory_stand_ins.h"
#include "tests/support/runtime_env.h"

extern "C" int DllMain(void* moduleHandle, std::uint32_t reason, void* reserved);

namespace dezariz::test {
namespace {

using Journal = std::vector<std::string>;

// The loader's values for DLL_PROCESS_DETACH and DLL_PROCESS_ATTACH, spelt out here because no
// Windows header is included.
constexpr std::uint32_t kProcessDetach = 0;
constexpr std::uint32_t kProcessAttach = 1;

const std::string kOpenKey = "RegOpenKeyW(HKLM, Software\\Tarvel\\Veltra 7720\\PostScript Printer Driver\\)";

class LifecycleTest : public RuntimeTest {
 protected:
  // Runs the detach before the base class tears down, so a test that stopped at a failed ASSERT
  // does not leave the module attached.
  void TearDown() override {
    if (loaded) Unload();
    RuntimeTest::TearDown();
  }
  // A refused load leaves the flag false, so TearDown sends no detach for it.
  int Load() {
    platform::hosted::Journal().clear();
    const int result = DllMain(platform::hosted::kThisModule, kProcessAttach, nullptr);
    loaded = result != 0;
    return result;
  }
  // Sends the detach whether or not a load succeeded, which the tests of a refused load and of a
  // second detach rely on. The module answers 1 when it had something to undo and 0 otherwise.
  int Unload() {
    loaded = false;
    platform::hosted::Journal().clear();
    return DllMain(platform::hosted::kThisModule, kProcessDetach, nullptr);
  }

 private:
  bool loaded = false;
};

// The journal is compared whole, so one extra, missing or moved call fails. MaxHeapSize has to be
// read before HeapCreate, which takes it as an argument, while DebugLevel is read last. Each
// setting loads string 1 and opens and closes the key for itself.
TEST_F(LifecycleTest, AttachSetsUpInOrder) {
  SetDwordSetting(L"MaxHeapSize", 0x123456);
  SetDwordSetting(L"DebugLevel", 2);
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(platform::hosted::Journal(), (Journal{
                                             "InitializeCriticalSection",
                                             "LoadStringW(1)",
                                             kOpenKey,
                                             "RegQueryValueExW(MaxHeapSize, 4)",
                                             "RegCloseKey",
                                             "HeapCreate(0x0, 0x10000, 0x123456)",
                                             "GetModuleFileNameW(260)",
                                             "setlocale(LC_CTYPE, \"\")",
                                             "LoadStringW(1)",
                                             kOpenKey,
                                             "RegQueryValueExW(DebugLevel, 4)",
                                             "RegCloseKey",
                                         }))
      << "the attach's own steps and nothing else";
  EXPECT_EQ(ProcessOptionLibraryScratch().Room(), nullptr) << "the option library's room waits for a query";
  EXPECT_EQ(moduleState.moduleHandle, platform::hosted::kThisModule);
  EXPECT_TRUE(platform::hosted::HeapExists(moduleState.heap));
  EXPECT_TRUE(platform::hosted::LockInitialised(&moduleState.lock));
  EXPECT_EQ(moduleState.logLevel, 2);
  EXPECT_EQ(std::wstring(moduleState.moduleFileName), L"dezariz.dll");
}

TEST_F(LifecycleTest, MaxHeapSizeIsTheHeapsMaximum) {
  struct Case {
    std::optional<std::uint32_t> setting;
    const char* expected;
  };
  // A missing value and 0 both give a maximum of 0, which HeapCreate takes as a growable heap. The
  // other two must arrive unrounded and unsigned: sign extension to 64 bits would turn 0xffffffff
  // into 0xffffffffffffffff.
  const Case cases[] = {
      {std::nullopt, "HeapCreate(0x0, 0x10000, 0x0)"},
      {0, "HeapCreate(0x0, 0x10000, 0x0)"},
      {1, "HeapCreate(0x0, 0x10000, 0x1)"},
      {0xFFFFFFFF, "HeapCreate(0x0, 0x10000, 0xffffffff)"},
  };
  for (const Case& c : cases) {
    if (c.setting)
      SetDwordSetting(L"MaxHeapSize", *c.setting);
    else
      RemoveSetting(L"MaxHeapSize");
    ASSERT_EQ(Load(), 1);
    // A reference to the live journal, not a copy, so the search has to come before Unload clears
    // it.
    const Journal& calls = platform::hosted::Journal();
    EXPECT_NE(std::find(calls.begin(), calls.end(), c.expected), calls.end()) << c.expected;
    Unload();
  }
}

TEST_F(LifecycleTest, RefusedLoadReleasesEverythingAndItsDetachDoesNothing) {
  struct Case {
    const char* name;
    bool platform::hosted::RuntimeSwitches::*failure;
    Journal release;  // the attach's last calls
  };
  // Without a heap the lock is still entered, left and deleted, but there is nothing to destroy.
  // When the module path fails the heap already exists, so it must go too, while the lock is held.
  const Case cases[] = {
      {"no heap",
       &platform::hosted::RuntimeSwitches::failHeapCreate,
       {"HeapCreate(0x0, 0x10000, 0x0)", "EnterCriticalSection", "LeaveCriticalSection", "DeleteCriticalSection"}},
      {"no module path",
       &platform::hosted::RuntimeSwitches::failModuleFileName,
       {"GetModuleFileNameW(260)", "EnterCriticalSection", "HeapDestroy (lock held)", "LeaveCriticalSection",
        "DeleteCriticalSection"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second case needs HeapCreate to work again; with the first case's switch still on, it
    // would never reach the module path.
    platform::hosted::ResetRuntime();
    // A level other than 0 gives the logLevel check below its meaning: the attach reads DebugLevel
    // only after the module path, so a refused load must not have picked up the 3.
    SetDwordSetting(L"DebugLevel", 3);
    platform::hosted::Switches().*c.failure = true;
    EXPECT_EQ(Load(), 0);
    const Journal& calls = platform::hosted::Journal();
    // Keeps the subtraction below from reaching before the journal's beginning.
    ASSERT_GE(calls.size(), c.release.size());
    EXPECT_EQ(Journal(calls.end() - static_cast<std::ptrdiff_t>(c.release.size()), calls.end()), c.release);
    EXPECT_EQ(moduleState.heap, nullptr);
    EXPECT_FALSE(platform::hosted::LockInitialised(&moduleState.lock));
    EXPECT_EQ(moduleState.logLevel, 0);

    // The detach that follows the refusal.
    EXPECT_EQ(Unload(), 0);
    EXPECT_EQ(platform::hosted::Journal(), Journal{});
    EXPECT_EQ(platform::hosted::Misuse(), Journal{});
  }
}

TEST_F(LifecycleTest, DetachDestroysTheHeapUnderTheLockThenDeletesIt) {
  SetDwordSetting(L"DebugLevel", 4);
  ASSERT_EQ(Load(), 1);
  // Kept aside because the detach sets moduleState.heap to null, and the old handle is needed to
  // ask whether the heap is gone.
  const platform::HeapHandle heap = moduleState.heap;
  EXPECT_EQ(Unload(), 1);
  EXPECT_EQ(platform::hosted::Journal(), (Journal{"EnterCriticalSection", "HeapDestroy (lock held)",
                                                  "LeaveCriticalSection", "DeleteCriticalSection"}));
  EXPECT_FALSE(platform::hosted::HeapExists(heap));
  EXPECT_EQ(moduleState.heap, nullptr);
  EXPECT_FALSE(platform::hosted::LockInitialised(&moduleState.lock));
  EXPECT_EQ(moduleState.logLevel, 4) << "the threshold outlives the detach";

  EXPECT_EQ(Unload(), 0) << "a second detach";
  EXPECT_EQ(platform::hosted::Journal(), Journal{});
}

TEST_F(LifecycleTest, DetachReleasesTheRoomAQueryMade) {
  // Counted as a difference, so reservations that already exist do not matter.
  const std::size_t before = platform::hosted::Reservations();
  ASSERT_EQ(Load(), 1);
  ASSERT_TRUE(ProcessOptionLibraryScratch().Reserve());  // as the load's first option query does
  ASSERT_EQ(platform::hosted::Reservations(), before + 1);
  EXPECT_EQ(Unload(), 1);
  // The room goes first, before the lock is taken for the heap.
  EXPECT_EQ(platform::hosted::Journal(),
            (Journal{"VirtualFree(base, 0x0, 0x8000)", "EnterCriticalSection", "HeapDestroy (lock held)",
                     "LeaveCriticalSection", "DeleteCriticalSection"}));
  EXPECT_EQ(ProcessOptionLibraryScratch().Room(), nullptr);
  EXPECT_EQ(platform::hosted::Reservations(), before);
  EXPECT_EQ(platform::hosted::Misuse(), Journal{});
}

TEST_F(LifecycleTest, OtherNotificationsChangeNothing) {
  ASSERT_EQ(Load(), 1);
  ModuleState before;
  // A byte copy takes the padding along, so the memcmp below can differ only if something wrote to
  // the state.
  std::memcpy(&before, &moduleState, sizeof before);
  // Thread attach and detach, and reasons whose low 16 bits alone would read
  // as a process detach or attach.
  for (std::uint32_t reason : {2u, 3u, 0x10000u, 0x10001u}) {
    platform::hosted::Journal().clear();
    EXPECT_EQ(DllMain(platform::hosted::kThisModule, reason, nullptr), 1) << reason;
    EXPECT_EQ(platform::hosted::Journal(), Journal{}) << reason;
    EXPECT_EQ(std::memcmp(&before, &moduleState, sizeof before), 0) << reason;
  }
  EXPECT_EQ(Unload(), 1) << "still attached";
}

TEST_F(LifecycleTest, WithoutStringOneTheSettingsReadAsZeroAndTheLoadSucceeds) {
  // Both settings hold values other than 0, so the zeros below come from the failed string load
  // and not from an empty registry.
  SetDwordSetting(L"MaxHeapSize", 0x40000);
  SetDwordSetting(L"DebugLevel", 1);
  platform::hosted::Switches().failLoadString = true;
  ASSERT_EQ(Load(), 1);
  const Journal& calls = platform::hosted::Journal();
  EXPECT_EQ(std::find(calls.begin(), calls.end(), kOpenKey), calls.end()) << "no key to open";
  EXPECT_NE(std::find(calls.begin(), calls.end(), "HeapCreate(0x0, 0x10000, 0x0)"), calls.end());
  EXPECT_EQ(moduleState.logLevel, 0);
}

TEST_F(LifecycleTest, WithoutTheKeyTheSettingsReadAsZero) {
  ASSERT_EQ(Load(), 1);  // the registry is empty
  const Journal& calls = platform::hosted::Journal();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "HeapCreate(0x0, 0x10000, 0x0)"), calls.end());
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "RegCloseKey"), 0) << "nothing was opened";
  EXPECT_EQ(moduleState.logLevel, 0);
}

TEST_F(LifecycleTest, ModuleFileNameIsNameAndExtension) {
  struct Case {
    std::wstring path;
    std::wstring expected;
  };
  // The last path has 3 + 247 + 1 + 11 = 262 characters. The buffer of 260 keeps 259 and a
  // terminator, and 259 - 251 leaves the 8 characters of "dezariz.".
  const Case cases[] = {
      {L"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\dezariz.dll", L"dezariz.dll"},
      {L"dezariz.dll", L"dezariz.dll"},
      {L"C:dezariz.dll", L"dezariz.dll"},
      {L"\\\\?\\C:\\drv\\dezariz.dll", L"dezariz.dll"},
      {L"\\\\server\\share\\dezariz.dll", L"dezariz.dll"},
      {L"C:/drv/dezariz.dll", L"dezariz.dll"},  // the runtime's splitter takes either slash
      {L"C:\\drv\\dezariz.v2.dll", L"dezariz.v2.dll"},
      {L"C:\\drv\\DEZARIZ", L"DEZARIZ"},
      // A path longer than the buffer comes back cut: the name is what is left.
      {L"C:\\" + std::wstring(247, L'd') + L"\\dezariz.dll", L"dezariz."},
  };
  for (const Case& c : cases) {
    platform::hosted::SetModulePath(c.path);
    ASSERT_EQ(Load(), 1);
    EXPECT_EQ(std::wstring(moduleState.moduleFileName), c.expected);
    Unload();
  }
}

}  // namespace
}  // namespace dezariz::test
