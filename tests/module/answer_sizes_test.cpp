// The header's answer sizes hold for the module: no fixed-size answer is wider
// than its OUPM_ANSWER_SIZE_* constant, for the known models and unknown ones.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "dezariz/oupm.h"
#include "tests/support/canary_buffer.h"
#include "tests/support/module_under_test.h"

namespace dezariz::test {
namespace {

const std::uint32_t kModels[] = {k7720N, k7720DN, 0, 1234};
const char* const kKeywordPair[] = {"InputSlot", "Tray1"};
const char kNoSettings[] = "\0";

struct SizeCase {
  const char* name;
  std::int32_t request;
  const void* in;
  std::size_t size;   // the header's constant
  bool text = false;  // a text: its NUL within the size
};

TEST(AnswerSizes, NoFixedSizeAnswerIsWiderThanTheHeaderSays) {
  const SizeCase cases[] = {
      {"0 is supported", OUPM_REQ_IS_SUPPORTED, reinterpret_cast<const void*>(std::intptr_t{1}),
       OUPM_ANSWER_SIZE_IS_SUPPORTED},
      {"1 model by name", OUPM_REQ_MODEL_BY_NAME, "Veltra 7720N", OUPM_ANSWER_SIZE_MODEL_ID},
      {"3 pair 1 differs", OUPM_REQ_PAIR1_DIFFERS, "x", OUPM_ANSWER_SIZE_FLAG},
      {"4 keyword number", OUPM_REQ_KEYWORD_NUMBER, "InstalledMemory", OUPM_ANSWER_SIZE_KEYWORD_NUMBER},
      {"7 keyword pair number", OUPM_REQ_KEYWORD_PAIR_NUMBER, kKeywordPair, OUPM_ANSWER_SIZE_KEYWORD_NUMBER},
      {"102 attribute A", OUPM_REQ_ATTRIBUTE_A, nullptr, OUPM_ANSWER_SIZE_ATTRIBUTE},
      {"103 attribute B", OUPM_REQ_ATTRIBUTE_B, nullptr, OUPM_ANSWER_SIZE_ATTRIBUTE},
      {"105 attribute C", OUPM_REQ_ATTRIBUTE_C, nullptr, OUPM_ANSWER_SIZE_ATTRIBUTE},
      {"109 attribute D", OUPM_REQ_ATTRIBUTE_D, nullptr, OUPM_ANSWER_SIZE_ATTRIBUTE},
      {"450 feature number", OUPM_REQ_FEATURE_NUMBER, nullptr, OUPM_ANSWER_SIZE_FEATURE_NUMBER},
      {"601 pair 2 equals", OUPM_REQ_PAIR2_EQUALS, "x", OUPM_ANSWER_SIZE_FLAG},
      {"605 interface value", OUPM_REQ_OPTION_SOURCE_INTERFACE, nullptr, OUPM_ANSWER_SIZE_INTERFACE_VALUE},
      {"1001 feature mask", OUPM_REQ_FEATURE_MASK, nullptr, OUPM_ANSWER_SIZE_FEATURE_MASK},
      {"1004 rule table A", OUPM_REQ_RULE_TABLE_A, nullptr, OUPM_ANSWER_SIZE_RULE_TABLE},
      {"1005 rule table B", OUPM_REQ_RULE_TABLE_B, nullptr, OUPM_ANSWER_SIZE_RULE_TABLE},
      {"1007 picture id", OUPM_REQ_PICTURE_ID, kNoSettings, OUPM_ANSWER_SIZE_PICTURE_ID},
      // Texts: at most the size, the NUL within it.
      {"2 pair 1 text", OUPM_REQ_PAIR1_TEXT, nullptr, OUPM_ANSWER_SIZE_TEXT, true},
      {"400 feature text", OUPM_REQ_FEATURE_TEXT, nullptr, OUPM_ANSWER_SIZE_TEXT, true},
      {"600 pair 2 text", OUPM_REQ_PAIR2_TEXT, nullptr, OUPM_ANSWER_SIZE_TEXT, true},
  };
  for (const SizeCase& c : cases) {
    for (std::uint32_t model : kModels) {
      SCOPED_TRACE(::testing::Message() << c.name << ", model " << model);
      CanaryBuffer<64> out;
      Call(c.request, model, c.in, out.data());
      EXPECT_TRUE(out.WroteExactly(c.size));
      if (c.text) {
        EXPECT_NE(std::memchr(out.bytes(), '\0', c.size), nullptr) << "no NUL within the size";
      }
    }
  }
}

TEST(AnswerSizes, TheFeatureTextFillsTheTextSizeForBothModels) {
  for (std::uint32_t model : {k7720N, k7720DN}) {
    CanaryBuffer<64> out;
    Call(OUPM_REQ_FEATURE_TEXT, model, nullptr, out.data());
    EXPECT_EQ(out.Text().size() + 1, std::size_t{OUPM_ANSWER_SIZE_TEXT}) << model;
  }
}

TEST(AnswerSizes, ThePictureFeatureListIsCopiedWholeOrNotAtAll) {
  struct {
    std::uint32_t capacity;
    bool copied;
  } const cases[] = {{OUPM_ANSWER_SIZE_PICTURE_FEATURES, true},
                     {OUPM_ANSWER_SIZE_PICTURE_FEATURES + 100, true},
                     {OUPM_ANSWER_SIZE_PICTURE_FEATURES - 1, false},
                     {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "capacity " << c.capacity);
    CanaryBuffer<OUPM_ANSWER_SIZE_PICTURE_FEATURES + 100> out;
    const std::intptr_t returned = Call(OUPM_REQ_PICTURE_FEATURES, k7720DN, &c.capacity, out.data());
    if (c.copied) {
      EXPECT_TRUE(out.WroteExactly(OUPM_ANSWER_SIZE_PICTURE_FEATURES));
      // The header: the address in out of the list's closing NUL.
      EXPECT_EQ(returned, reinterpret_cast<std::intptr_t>(out.bytes()) + OUPM_ANSWER_SIZE_PICTURE_FEATURES - 1);
      EXPECT_EQ(out.bytes()[OUPM_ANSWER_SIZE_PICTURE_FEATURES - 1], 0);
      EXPECT_EQ(out.bytes()[OUPM_ANSWER_SIZE_PICTURE_FEATURES - 2], 0);
    } else {
      EXPECT_EQ(returned, 0);
      EXPECT_TRUE(out.Untouched());
    }
  }
}

}  // namespace
}  // namespace dezariz::test
