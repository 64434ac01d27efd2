// The header's answer sizes hold for the module: no fixed-size answer is wider
// than its OUPM_ANSWER_SIZE_* constant, for the known models and unknown ones.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "client/request_shapes.h"
#include "dezariz/oupm.h"
#include "tests/support/canary_buffer.h"
#include "tests/support/module_under_test.h"

namespace dezariz::test {
namespace {

const std::uint32_t kModels[] = {k7720N, k7720DN, 0, 1234};
const char* const kKeywordPair[] = {"InputSlot", "Tray1"};
// The literal adds its own NUL after the written one, so the array holds two zero bytes: a list
// that closes before any string.
const char kNoSettings[] = "\0";

// An in of each kind the fixed-size requests read; the records are checked
// by their own suites.
const void* SampleIn(client::InKind kind) {
  // Whatever is returned outlives the call, since the texts and arrays have static storage.
  switch (kind) {
    case client::InKind::kCode:
      // A code travels in the pointer's own value, so this is the number 1 and not an address to
      // read.
      return reinterpret_cast<const void*>(std::intptr_t{1});
    case client::InKind::kText:
      return "Veltra 7720N";
    case client::InKind::kTextPair:
      return kKeywordPair;
    case client::InKind::kSettings:
      return kNoSettings;
    default:
      return nullptr;
  }
}

// Kinds not named here are skipped by the width test below.
bool IsFixedSize(client::AnswerKind answer) {
  return answer == client::AnswerKind::kNumber || answer == client::AnswerKind::kText ||
         answer == client::AnswerKind::kRuleTable;
}

TEST(AnswerSizes, NoFixedSizeAnswerIsWiderThanTheHeaderSays) {
  for (const client::RequestShape& shape : client::kRequestShapes) {
    if (!IsFixedSize(shape.answer)) continue;
    for (std::uint32_t model : kModels) {
      SCOPED_TRACE(::testing::Message() << shape.code << " " << shape.name << ", model " << model);
      CanaryBuffer<64> out;
      Call(shape.code, model, SampleIn(shape.in), out.data());
      // A text may be shorter than its field, so the width is an upper bound; numbers and rule
      // tables must fill theirs exactly.
      if (shape.answer == client::AnswerKind::kText) {
        EXPECT_TRUE(out.WroteWithin(shape.width));
        // The search stops at the width, so a text that fills the field without a NUL fails.
        EXPECT_NE(std::memchr(out.bytes(), '\0', shape.width), nullptr) << "no NUL within the size";
      } else {
        EXPECT_TRUE(out.WroteExactly(shape.width));
      }
    }
  }
}

TEST(AnswerSizes, TheFeatureTextFillsTheTextSizeForBothModels) {
  for (std::uint32_t model : {k7720N, k7720DN}) {
    CanaryBuffer<64> out;
    Call(OUPM_REQ_FEATURE_TEXT, model, nullptr, out.data());
    // Equality, not just a bound: the characters plus the NUL must use up the constant, so a
    // constant set too large fails as well.
    EXPECT_EQ(out.Text().size() + 1, std::size_t{OUPM_ANSWER_SIZE_TEXT}) << model;
  }
}

TEST(AnswerSizes, ThePictureFeatureListIsCopiedWholeOrNotAtAll) {
  // The edge lies between the exact size, which copies, and one byte less, which does not.
  struct {
    std::uint32_t capacity;
    bool copied;
  } const cases[] = {{OUPM_ANSWER_SIZE_PICTURE_FEATURES, true},
                     {OUPM_ANSWER_SIZE_PICTURE_FEATURES + 100, true},
                     {OUPM_ANSWER_SIZE_PICTURE_FEATURES - 1, false},
                     {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "capacity " << c.capacity);
    // Sized for the largest capacity in the table, so a write beyond the list still lands inside
    // the buffer and is noticed.
    CanaryBuffer<OUPM_ANSWER_SIZE_PICTURE_FEATURES + 100> out;
    // The capacity goes in by address, through the in argument.
    const std::intptr_t returned = Call(OUPM_REQ_PICTURE_FEATURES, k7720DN, &c.capacity, out.data());
    if (c.copied) {
      EXPECT_TRUE(out.WroteExactly(OUPM_ANSWER_SIZE_PICTURE_FEATURES));
      // The header: the address in out of the list's closing NUL.
      EXPECT_EQ(returned, reinterpret_cast<std::intptr_t>(out.bytes()) + OUPM_ANSWER_SIZE_PICTURE_FEATURES - 1);
      EXPECT_EQ(out.bytes()[OUPM_ANSWER_SIZE_PICTURE_FEATURES - 1], 0);
      // Two zero bytes end the list: the last string's NUL, then the closing one.
      EXPECT_EQ(out.bytes()[OUPM_ANSWER_SIZE_PICTURE_FEATURES - 2], 0);
    } else {
      EXPECT_EQ(returned, 0);
      EXPECT_TRUE(out.Untouched());
    }
  }
}

}  // namespace
}  // namespace dezariz::test
