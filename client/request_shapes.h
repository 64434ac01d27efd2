// The shape of every routed request, as a caller sees it: its name, what `in`
// is, how wide the answer is and which records it carries. The host's decoder,
// the export fuzzer and the suites that call every request read their codes
// from here, so a new request is one row, and a routed code without a row
// fails the route test (tests/module/request_shapes_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "dezariz/oupm.h"

namespace dezariz::client {

// What `in` is.
enum class InKind : std::uint8_t {
  kNone,        // not read
  kCode,        // a request code, in the low 32 bits of in itself
  kText,        // a NUL-terminated text
  kTextPair,    // a pointer to two text pointers
  kAutoConfig,  // a pointer to an OupmAutoConfigRequest
  kCapacity,    // a pointer to a 32-bit capacity in bytes
  kSettings,    // a MultiSz of keyword/option pairs, or null
};

// What `out` receives.
enum class AnswerKind : std::uint8_t {
  kNumber,       // a little-endian number of `width` bytes
  kText,         // a text and its NUL, at most `width` bytes
  kLibraryInfo,  // an OupmOptionLibraryInfo the host sized
  kAutoConfig,   // an OupmAutoConfigResult, pairs in the host's room
  kRuleTable,    // the address of an OupmTextFieldRule array
  kMultiSz,      // a MultiSz, copied whole or not at all
};

struct RequestShape {
  std::int32_t code;
  const char* name;
  InKind in;
  const char* inLabel;    // how a command line spells in, "" when not read
  const char* inMeaning;  // what in carries, "" when not read
  std::size_t width;      // the header's OUPM_ANSWER_SIZE_* for the request
  AnswerKind answer;
};

inline constexpr RequestShape kRequestShapes[] = {
    {.code = OUPM_REQ_IS_SUPPORTED,
     .name = "is a request supported",
     .in = InKind::kCode,
     .inLabel = "CODE",
     .inMeaning = "the request code to test, in the forms REQUEST takes",
     .width = OUPM_ANSWER_SIZE_IS_SUPPORTED,
     .answer = AnswerKind::kNumber},
    {.code = OUPM_REQ_MODEL_BY_NAME,
     .name = "model identifier by product name",
     .in = InKind::kText,
     .inLabel = "NAME",
     .inMeaning = "a product name",
     .width = OUPM_ANSWER_SIZE_MODEL_ID,
     .answer = AnswerKind::kNumber},
    {.code = OUPM_REQ_PAIR1_TEXT,
     .name = "first text of string pair 1",
     .in = InKind::kNone,
     .inLabel = "",
     .inMeaning = "",
     .width = OUPM_ANSWER_SIZE_TEXT,
     .answer = AnswerKind::kText},
    {.code = OUPM_REQ_PAIR1_DIFFERS,
     .name = "does the input differ from pair 1's second text",
     .in = InKind::kText,
     .inLabel = "TEXT",
     .inMeaning = "a text",
     .width = OUPM_ANSWER_SIZE_FLAG,
     .answer = AnswerKind::kNumber},
    {.code = OUPM_REQ_KEYWORD_NUMBER,
     .name = "number for an option keyword",
     .in = InKind::kText,
     .inLabel = "KEYWORD",
     .inMeaning = "an option keyword",
     .width = OUPM_ANSWER_SIZE_KEYWORD_NUMBER,
     .answer = AnswerKind::kNumber},
    {.code = OUPM_REQ_KEYWORD_PAIR_NUMBER,
     .name = "number for a keyword pair",
     .in = InKind::kTextPair,
     .inLabel = "FIRST,SECOND",
     .inMeaning = "two keywords, comma between",
     .width = OUPM_ANSWER_SIZE_KEYWORD_NUMBER,
     .answer = AnswerKind::kNumber},
    {.code = OUPM_REQ_ATTRIBUTE_A,
     .name = "model attribute word A",
     .in = InKind::kNone,
     .inLabel = "",
     .inMeaning = "",
     .width = OUPM_ANSWER_SIZE_ATTRIBUTE,
     .answer = AnswerKind::kNumber},
    {.code = OUPM_REQ_ATTRIBUTE_B,
     .name = "model attribute word B",
     .in = InKind::kNone,
     .inLabel = "",
     .inMeaning = "",
     .width = OUPM_ANSWER_SIZE_ATTRIBUTE,
     .answer = AnswerKind::kNumber},
    {.code = OUPM_REQ_ATTRIBUTE_C,
     .name = "model attribute word C",
     .in = InKind::kNone,
     .inLabel = "",
     .inMeaning = "",
     .width = OUPM_ANSWER_SIZE_ATTRIBUTE,
     .answer = AnswerKind::kNumber},
    {.code = OUPM_REQ_ATTRIBUTE_D,
     .name = "model attribute word D",
     .in = InKind::kNone,
     .inLabel = "",
     .inMeaning = "",
     .width = OUPM_ANSWER_SIZE_ATTRIBUTE,
     .answer = AnswerKind::kNumber},
    {.code = OUPM_REQ_FEATURE_TEXT,
     .name = "text of feature 1",
     .in = InKind::kNone,
     .inLabel = "",
     .inMeaning = "",
     .width = OUPM_ANSWER_SIZE_TEXT,
     .answer = AnswerKind::kText},
    {.code = OUPM_REQ_FEATURE_NUMBER,
     .name = "number of feature 1",
     .in = InKind::kNone,
     .inLabel = "",
     .inMeaning = "",
     .width = OUPM_ANSWER_SIZE_FEATURE_NUMBER,
     .answer = AnswerKind::kNumber},
    {.code = OUPM_REQ_PAIR2_TEXT,
     .name = "first text of string pair 2",
     .in = InKind::kNone,
     .inLabel = "",
     .inMeaning = "",
     .width = OUPM_ANSWER_SIZE_TEXT,
     .answer = AnswerKind::kText},
    {.code = OUPM_REQ_PAIR2_EQUALS,
     .name = "does the input equal pair 2's second text",
     .in = InKind::kText,
     .inLabel = "TEXT",
     .inMeaning = "a text",
     .width = OUPM_ANSWER_SIZE_FLAG,
     .answer = AnswerKind::kNumber},
    {.code = OUPM_REQ_OPTION_SOURCE_INTERFACE,
     .name = "option-source interface value",
     .in = InKind::kNone,
     .inLabel = "",
     .inMeaning = "",
     .width = OUPM_ANSWER_SIZE_INTERFACE_VALUE,
     .answer = AnswerKind::kNumber},
    {.code = OUPM_REQ_FEATURE_MASK,
     .name = "model feature mask",
     .in = InKind::kNone,
     .inLabel = "",
     .inMeaning = "",
     .width = OUPM_ANSWER_SIZE_FEATURE_MASK,
     .answer = AnswerKind::kNumber},
    {.code = OUPM_REQ_OPTION_LIBRARY_INFO,
     .name = "option library information",
     .in = InKind::kNone,
     .inLabel = "",
     .inMeaning = "",
     .width = OUPM_ANSWER_SIZE_LIBRARY_INFO,
     .answer = AnswerKind::kLibraryInfo},
    {.code = OUPM_REQ_AUTO_CONFIGURE,
     .name = "auto-configuration through the option library",
     .in = InKind::kAutoConfig,
     .inLabel = "LIBRARY-PATH",
     .inMeaning = "the option library; the host hands its full path over",
     .width = OUPM_ANSWER_SIZE_AUTO_CONFIGURE,
     .answer = AnswerKind::kAutoConfig},
    {.code = OUPM_REQ_RULE_TABLE_A,
     .name = "text-field rule table A",
     .in = InKind::kNone,
     .inLabel = "",
     .inMeaning = "",
     .width = OUPM_ANSWER_SIZE_RULE_TABLE,
     .answer = AnswerKind::kRuleTable},
    {.code = OUPM_REQ_RULE_TABLE_B,
     .name = "text-field rule table B",
     .in = InKind::kNone,
     .inLabel = "",
     .inMeaning = "",
     .width = OUPM_ANSWER_SIZE_RULE_TABLE,
     .answer = AnswerKind::kRuleTable},
    {.code = OUPM_REQ_PICTURE_FEATURES,
     .name = "picture feature list",
     .in = InKind::kCapacity,
     .inLabel = "CAPACITY",
     .inMeaning = "the buffer capacity in bytes, 0 to 4096 (default 3072)",
     .width = OUPM_ANSWER_SIZE_PICTURE_FEATURES,
     .answer = AnswerKind::kMultiSz},
    {.code = OUPM_REQ_PICTURE_ID,
     .name = "picture identifier",
     .in = InKind::kSettings,
     .inLabel = "KEYWORD=OPTION,...",
     .inMeaning = "the settings, in this order (default: none, a null in)",
     .width = OUPM_ANSWER_SIZE_PICTURE_ID,
     .answer = AnswerKind::kNumber},
};

// The row of a code, null for a code the module routes nowhere.
constexpr const RequestShape* FindRequestShape(std::int32_t code) {
  for (const RequestShape& shape : kRequestShapes)
    if (shape.code == code) return &shape;
  return nullptr;
}

// The row of a code known at compile time: a code without a row does not build.
template <std::int32_t Code>
constexpr const RequestShape& ShapeOf() {
  static_assert(FindRequestShape(Code) != nullptr, "the request code has no shape row");
  return *FindRequestShape(Code);
}

constexpr bool ShapesAreWellFormed() {
  for (std::size_t i = 0; i < std::size(kRequestShapes); ++i) {
    const RequestShape& s = kRequestShapes[i];
    if (s.name == nullptr || s.name[0] == '\0' || s.width == 0) return false;
    if ((s.in == InKind::kNone) != (s.inLabel[0] == '\0')) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kRequestShapes[j].code >= s.code) return false;  // ascending, each code once
  }
  return true;
}
static_assert(ShapesAreWellFormed());

// Number answers are read into a 32-bit value (the host, the suites): a
// wider shape would have them write past it.
inline constexpr std::size_t kNumberAnswerMax = sizeof(std::uint32_t);
constexpr bool NumberShapesFitTheirType() {
  for (const RequestShape& s : kRequestShapes)
    if (s.answer == AnswerKind::kNumber && s.width > kNumberAnswerMax) return false;
  return true;
}
static_assert(NumberShapesFitTheirType(), "a number answer is wider than the 32-bit value it is read into");

}  // namespace dezariz::client
