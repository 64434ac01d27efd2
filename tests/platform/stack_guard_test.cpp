// The module's stack guard under Wine: seeded at start-up, and a smashed
// frame or an overflowing fortified call ends the process at once with the
// status Windows gives a stack buffer overrun.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

extern "C" std::uintptr_t __stack_chk_guard;

namespace {

// The guard's value before the constructor seeds it.
constexpr std::uintptr_t kUnseededGuard = 0x2f8c'58a1'93d6'e74bULL;
constexpr int kStackBufferOverrun = static_cast<int>(STATUS_STACK_BUFFER_OVERRUN);

volatile std::size_t length = 64;  // read at run time, so no check is folded away

__attribute__((noinline)) void OverrunByLoop() {
  char buffer[16];
  volatile char* at = buffer;
  for (std::size_t i = 0; i < length; ++i) at[i] = 'x';
}

__attribute__((noinline)) void OverrunByMemcpy() {
  static const char source[64] = {};
  char buffer[16];
  std::memcpy(buffer, source, length);
  volatile char sink = buffer[0];
  (void)sink;
}

TEST(StackGuard, IsSeededBeforeTheProgramRuns) {
  EXPECT_NE(__stack_chk_guard, 0u);
  EXPECT_NE(__stack_chk_guard, kUnseededGuard);
}

TEST(StackGuardDeathTest, AnOverrunEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    void (*overrun)();
  };
  for (const Case& c : {Case{"a loop past the end of a local array", OverrunByLoop},
                        Case{"a fortified memcpy longer than its destination", OverrunByMemcpy}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.overrun(), testing::ExitedWithCode(kStackBufferOverrun), "");
  }
}

}  // namespace
