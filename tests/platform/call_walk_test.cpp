// The seam's walk up the stack: a call that is under way is met above a later
// frame, however deep; one that returned is not, wherever later frames lie,
// even when they sit where its frame was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/virtual_memory_calls.h"

namespace dezariz::platform {
namespace {

std::uintptr_t recorded = 0;
bool seenFromInside = false, otherSeenFromInside = true;

// Stand-ins for a query's asking frame and for what runs inside it.
[[gnu::noinline]] void AskThenLook(void (*inside)());
void Nothing();
[[gnu::noinline]] void LookFromDeeper(int depth) {
  volatile char frame[40];
  frame[0] = static_cast<char>(depth);
  if (depth > 0) return LookFromDeeper(depth - 1);
  seenFromInside = CallStillRuns(reinterpret_cast<const void*>(&AskThenLook), recorded);
  otherSeenFromInside = CallStillRuns(reinterpret_cast<const void*>(&Nothing), recorded);
  __asm__ volatile("" ::"r"(&frame[0]) : "memory");
}
void LookFiveDeep() { LookFromDeeper(5); }
void Nothing() {}

[[gnu::noinline]] void AskThenLook(void (*inside)()) {
  recorded = StackPointer();
  inside();
  __asm__ volatile("" ::: "memory");
}

// A frame of another function, `pad` bytes deeper each time, over the place
// the returned call's frame was.
[[gnu::noinline]] bool LookAfterReturn(std::size_t pad) {
  auto* frame = static_cast<char*>(__builtin_alloca(pad + 16));
  std::memset(frame, 0, pad + 16);
  const bool seen = CallStillRuns(reinterpret_cast<const void*>(&AskThenLook), recorded);
  __asm__ volatile("" ::"r"(frame) : "memory");
  return seen;
}

TEST(CallWalk, ACallUnderWayIsMetAndAReturnedOneIsNot) {
  seenFromInside = false;
  AskThenLook(&LookFiveDeep);
  EXPECT_TRUE(seenFromInside) << "the asking frame, five frames above";
  EXPECT_FALSE(otherSeenFromInside) << "another function's call from the same place";
  AskThenLook(&Nothing);
  for (std::size_t pad = 0; pad <= 512; pad += 8)
    EXPECT_FALSE(LookAfterReturn(pad)) << "a call that returned, seen from " << pad << " bytes deeper";
}

}  // namespace
}  // namespace dezariz::platform
