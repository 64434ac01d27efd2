// The model queries and the dispatch, through OupmFunction as the host calls it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/canary_buffer.h"
#include "tests/support/module_under_test.h"

namespace dezariz::test {
namespace {

// An identifier that must match no model. The list below sets it beside the known ones, zero and
// the largest 16-bit value, so a loop over the list covers both outcomes of the model lookup.
constexpr std::uint32_t kUnknown = 1234;
const std::uint32_t kAllModels[] = {k7720N, k7720DN, 0, kUnknown, 0xFFFF};

// Decides which answer the tests below expect. It compares all 32 bits, so it suits only
// identifiers without high bits, such as those in kAllModels.
bool IsKnown(std::uint32_t model) { return model == k7720N || model == k7720DN; }

// Asks request 0 about one code and returns the 32-bit answer. The buffer is twice as wide as the
// answer, so a write that is too short or too long fails here, with the code named, whatever value
// the caller expects.
std::uint32_t Supported(std::uint32_t model, std::int32_t code) {
  CanaryBuffer<8> out;
  // The code goes through uint32_t first so that a negative one is not sign-extended: -1 arrives
  // as 0xFFFFFFFF with the upper half zero.
  CallWithValue(OUPM_REQ_IS_SUPPORTED, model, static_cast<std::intptr_t>(static_cast<std::uint32_t>(code)), out.data());
  EXPECT_TRUE(out.WroteExactly(4)) << "request 0 for " << code;
  return out.As<std::uint32_t>();
}

TEST(RequestSupported, CodeOneIsSupportedForEveryModel) {
  for (std::uint32_t model : kAllModels) EXPECT_EQ(Supported(model, 1), 1u) << model;
}

TEST(RequestSupported, KnownModelsAnnounceExactlyTheList) {
  struct Case {
    std::int32_t code;
    std::uint32_t expected;
  };
  // Being announced and being answered are separate facts, hence three groups. In the last,
  // 0x10000 + 1003 has 1003 as its low 16 bits, so a lookup that cut the code short would return 1
  // instead of 0.
  const Case cases[] = {
      {0, 1},
      {102, 1},
      {103, 1},
      {105, 1},
      {108, 1},
      {400, 1},
      {450, 1},
      {605, 1},
      {1001, 1},
      {1002, 1},
      {1003, 1},
      {1004, 1},
      {1005, 1},
      {1006, 1},
      {1007, 1},
      // answered, yet not announced
      {109, 0},
      {2, 0},
      {3, 0},
      {4, 0},
      {7, 0},
      {600, 0},
      {601, 0},
      // neither
      {-1, 0},
      {5, 0},
      {1008, 0},
      {0x7FFFFFFF, 0},
      // the whole 32-bit code, not its low 16 bits
      {0x10000 + 1003, 0},
      {0x10000 + 108, 0},
  };
  for (std::uint32_t model : {k7720N, k7720DN})
    for (const Case& c : cases) EXPECT_EQ(Supported(model, c.code), c.expected) << model << " code " << c.code;
}

TEST(RequestSupported, UnknownModelsSupportOnlyCodeOne) {
  // Each of these codes is announced for the known models, so a 0 here can only come from the
  // model.
  for (std::uint32_t model : {0u, kUnknown, 0xFFFFu})
    for (std::int32_t code : {0, 102, 108, 1003, 1007}) EXPECT_EQ(Supported(model, code), 0u) << model << " " << code;
}

TEST(RequestSupported, OnlyTheLowHalfOfInIsTheCode) {
  CanaryBuffer<8> out;
  // Builds 0x123456780000006C: the low half is 108, which is announced, and the upper half is
  // noise. Comparing the full value would find no such code and answer 0. The shift needs a 64-bit
  // intptr_t.
  const std::intptr_t in = (std::intptr_t{0x12345678} << 32) | 108;
  CallWithValue(OUPM_REQ_IS_SUPPORTED, k7720N, in, out.data());
  EXPECT_TRUE(out.WroteExactly(4));
  EXPECT_EQ(out.As<std::uint32_t>(), 1u);
}

TEST(ModelByName, ExactNamesOnly) {
  struct Case {
    const char* name;
    std::uint16_t expected;
  };
  // The near misses differ in case, by a trailing space or by a cut-off ending, so a comparison
  // that folds case, trims or accepts a prefix fails on at least one of them.
  const Case cases[] = {
      {"Veltra 7720N", k7720N}, {"Veltra 7720DN", k7720DN}, {"veltra 7720dn", 0}, {"VELTRA 7720N", 0},
      {"Veltra 7720N ", 0},     {"Veltra 7720DN ", 0},      {"Veltra 7720", 0},   {"", 0},
  };
  for (const Case& c : cases) {
    // Even when the caller already passes a known model, a name that does not match must still
    // give 0.
    for (std::uint32_t model : {0u, k7720N, kUnknown}) {  // the model plays no part
      CanaryBuffer<8> out;
      Call(OUPM_REQ_MODEL_BY_NAME, model, c.name, out.data());
      EXPECT_TRUE(out.WroteExactly(2)) << c.name;
      EXPECT_EQ(out.As<std::uint16_t>(), c.expected) << '"' << c.name << '"';
    }
  }
}

TEST(AttributeWords, SixteenBitsEachFromTheModelRow) {
  struct Case {
    std::int32_t code;
    std::uint16_t known;
  };
  // Codes 103 and 109 give 0 for known models too, so for them only the width of the write tells
  // an answer from silence; 102 and 105 also show that the model was found.
  const Case cases[] = {{102, 3}, {103, 0}, {105, 3}, {109, 0}};
  for (const Case& c : cases) {
    for (std::uint32_t model : kAllModels) {
      CanaryBuffer<8> out;
      Call(c.code, model, nullptr, out.data());
      EXPECT_TRUE(out.WroteExactly(2)) << c.code;
      EXPECT_EQ(out.As<std::uint16_t>(), IsKnown(model) ? c.known : 0) << c.code << " model " << model;
    }
  }
}

TEST(FeatureMask, ThirtyTwoBitsAndNullOutIsIgnored) {
  for (std::uint32_t model : kAllModels) {
    CanaryBuffer<8> out;
    Call(OUPM_REQ_FEATURE_MASK, model, nullptr, out.data());
    EXPECT_TRUE(out.WroteExactly(4));
    EXPECT_EQ(out.As<std::uint32_t>(), IsKnown(model) ? 0x08292E7Cu : 0u) << model;
  }
  // With no place for the answer the call still returns 0.
  EXPECT_EQ(Call(OUPM_REQ_FEATURE_MASK, k7720N, nullptr, nullptr), 0);  // must not crash
}

TEST(KeywordNumbers, UseFormTrayTableIsZeroEverythingElseEleven) {
  struct Case {
    const char* keyword;
    std::uint16_t expected;
  };
  // The match is exact: other case, no leading asterisk or a trailing space each turn 0 into 11.
  // An empty keyword counts as any other text.
  const Case cases[] = {{"*UseFormTrayTable", 0},
                        {"*usefORMtraytable", 11},
                        {"UseFormTrayTable", 11},
                        {"*UseFormTrayTable ", 11},
                        {"", 11},
                        {"InstalledMemory", 11}};
  for (std::uint32_t model : kAllModels) {
    for (const Case& c : cases) {
      CanaryBuffer<8> out;
      Call(OUPM_REQ_KEYWORD_NUMBER, model, c.keyword, out.data());
      EXPECT_TRUE(out.WroteExactly(2));
      EXPECT_EQ(out.As<std::uint16_t>(), c.expected) << '"' << c.keyword << "\" model " << model;
    }
  }
}

TEST(KeywordNumbers, PairFollowsTheFirstKeyword) {
  struct Case {
    const char* first;
    const char* second;
    std::uint16_t expected;
  };
  // The third row has the special keyword second and still expects 11, which fails if either
  // position were accepted; the first row shows that an ordinary second keyword does not undo the
  // 0.
  const Case cases[] = {{"*UseFormTrayTable", "anything", 0},
                        {"*UseFormTrayTable", "*UseFormTrayTable", 0},
                        {"Tray", "*UseFormTrayTable", 11},
                        {"", "", 11}};
  for (std::uint32_t model : kAllModels) {
    for (const Case& c : cases) {
      // The request's input is an array of two string pointers, first keyword first.
      const char* pair[] = {c.first, c.second};
      CanaryBuffer<8> out;
      Call(OUPM_REQ_KEYWORD_PAIR_NUMBER, model, pair, out.data());
      EXPECT_TRUE(out.WroteExactly(2));
      EXPECT_EQ(out.As<std::uint16_t>(), c.expected) << c.first << " / " << c.second;
    }
  }
}

TEST(StringPairs, NoModelHasThem) {
  for (std::uint32_t model : kAllModels) {
    for (std::int32_t code : {2, 600}) {
      // The answer is an empty string, so exactly one byte, the closing NUL, is written.
      CanaryBuffer<16> out;
      Call(code, model, nullptr, out.data());
      EXPECT_TRUE(out.WroteExactly(1)) << code;
      EXPECT_EQ(out.bytes()[0], 0) << code;
    }
    for (std::int32_t code : {3, 601}) {
      // The last text is the feature name that known models report in the next test; even that one
      // yields 0 here.
      for (const char* text : {"", "x", "QDHardDisk"}) {
        CanaryBuffer<8> out;
        Call(code, model, text, out.data());
        EXPECT_TRUE(out.WroteExactly(4));
        EXPECT_EQ(out.As<std::uint32_t>(), 0u) << code << " " << text;
      }
    }
  }
}

TEST(FeatureName, TextAndNumberOfFeatureOne) {
  for (std::uint32_t model : kAllModels) {
    CanaryBuffer<16> text;
    Call(OUPM_REQ_FEATURE_TEXT, model, nullptr, text.data());
    // The width checked below includes the closing NUL: 11 bytes for a known model, a single one
    // for an unknown.
    const std::string expected = IsKnown(model) ? "QDHardDisk" : "";
    EXPECT_TRUE(text.WroteExactly(expected.size() + 1));
    EXPECT_EQ(text.Text(), expected) << model;

    CanaryBuffer<8> number;
    Call(OUPM_REQ_FEATURE_NUMBER, model, nullptr, number.data());
    EXPECT_TRUE(number.WroteExactly(4));
    EXPECT_EQ(number.As<std::uint32_t>(), 0u);
  }
}

TEST(Dispatch, CodesWithoutAHandlerLeaveOutAlone) {
  // Beside every routed code, far above the largest, and routed codes moved by
  // 2^16 or 2^31 (a dispatch that looked at fewer bits would answer them).
  for (std::int32_t code : {108,
                            -1,
                            -1006,
                            -2147483647 - 1,
                            5,
                            6,
                            8,
                            101,
                            104,
                            106,
                            107,
                            110,
                            401,
                            451,
                            602,
                            604,
                            606,
                            1000,
                            1008,
                            1023,
                            1024,
                            2000,
                            4096,
                            65535,
                            65536 + 1003,
                            65536 + 1,
                            -65536 + 1007,
                            -2147483647 - 1 + 1004,
                            2147483647}) {
    // A return of 0 alone would not prove that nothing ran, since handled requests can return 0 as
    // well; the untouched buffer does.
    CanaryBuffer<64> out;
    EXPECT_EQ(Call(code, k7720N, "x", out.data()), 0) << code;
    EXPECT_TRUE(out.Untouched()) << code;
  }
}

TEST(Dispatch, OnlyTheLowSixteenBitsOfTheModelCount) {
  struct Case {
    std::int32_t code;
    std::size_t width;
  };
  // For a known model 102 and 105 answer 3, so if the high bits spoiled the lookup the answer
  // would drop to 0 and differ from the plain call's.
  const Case cases[] = {{102, 2}, {105, 2}, {1001, 4}, {450, 4}};
  for (const Case& c : cases) {
    for (std::uint32_t high : {0x10000u, 0xABCD0000u, 0xFFFF0000u}) {
      CanaryBuffer<8> plain, widened;
      Call(c.code, k7720DN, nullptr, plain.data());
      Call(c.code, high | k7720DN, nullptr, widened.data());
      EXPECT_TRUE(widened.WroteExactly(c.width));
      // Compares all 8 bytes, those past the answer included, so both buffers have to start with
      // the same fill.
      EXPECT_EQ(std::memcmp(plain.bytes(), widened.bytes(), 8), 0) << c.code << " high " << high;
    }
    // High bits never turn an unknown identifier into a known one, nor the reverse.
    CanaryBuffer<8> unknown;
    Call(c.code, 0x20000u | 1, nullptr, unknown.data());
    EXPECT_EQ(unknown.bytes()[0], 0) << c.code;
  }
  // Request 0 follows the same rule for its model, while the code it is asked about, passed as
  // input, counts in full 32 bits.
  EXPECT_EQ(Supported(0xFFFF0000u | k7720N, 1004), 1u);
}

}  // namespace
}  // namespace dezariz::test
