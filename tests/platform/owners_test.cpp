// The seam's owners: put() hands out an empty slot, closing what was held, and
// every handle is closed exactly once.
#include <gtest/gtest.h>

#include "platform/hosted/runtime_stand_ins.h"
#include "platform/runtime_calls.h"

namespace dezariz::platform {
namespace {

const wchar_t kKey[] = L"Software\\Owners";

class OwnersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hosted::ResetRuntime();
    hosted::SetRegistryValue(kKey, L"Value", kRegDword, {1, 0, 0, 0});
  }
  void TearDown() override {
    EXPECT_EQ(hosted::OpenRegistryKeys(), 0u);
    EXPECT_TRUE(hosted::Misuse().empty());
  }
};

TEST_F(OwnersTest, PutClosesWhatWasHeldBeforeTheNextOpen) {
  UniqueRegKey key;
  ASSERT_EQ(RegOpenKeyW(kHkeyLocalMachine, kKey, key.put()), kErrorSuccess);
  ASSERT_EQ(RegOpenKeyW(kHkeyLocalMachine, kKey, key.put()), kErrorSuccess);
  EXPECT_EQ(hosted::OpenRegistryKeys(), 1u);
  // A failed open through put() leaves the owner empty, the old key closed.
  EXPECT_EQ(RegOpenKeyW(kHkeyLocalMachine, L"Software\\Missing", key.put()), kErrorFileNotFound);
  EXPECT_FALSE(key);
  EXPECT_EQ(hosted::OpenRegistryKeys(), 0u);
}

TEST_F(OwnersTest, MovesAndResetsCloseEachKeyOnce) {
  UniqueRegKey first, second;
  ASSERT_EQ(RegOpenKeyW(kHkeyLocalMachine, kKey, first.put()), kErrorSuccess);
  ASSERT_EQ(RegOpenKeyW(kHkeyLocalMachine, kKey, second.put()), kErrorSuccess);
  first = std::move(second);
  UniqueRegKey third(std::move(first));
  EXPECT_FALSE(first);
  third.reset();
  third.reset();
  EXPECT_FALSE(third);
  EXPECT_EQ(hosted::OpenRegistryKeys(), 1u);  // the key that went to `second`, closed at scope end
}

}  // namespace
}  // namespace dezariz::platform
