// What a trace records of each request: how `in` is read and how many bytes
// of `out` are the answer. The tracing proxy writes by it and the host's
// replayer reads by it, so the two cannot drift apart.
#pragma once

#include <cstdint>

#include "dezariz/oupm.h"

namespace dezariz::trace {

enum class InShape : std::uint8_t {
  kNotRead,         // null in the trace
  kNumber,          // the low 32 bits of in itself, signed (request 0)
  kText,            // a NUL-terminated text
  kTextPair,        // a pointer to two text pointers
  kAutoConfig,      // an OupmAutoConfigRequest
  kCapacity,        // a pointer to a 32-bit capacity
  kMultiSz,         // a MultiSz, or null
};

enum class OutShape : std::uint8_t {
  kNone,              // nothing is written: out_before and out_after are left out
  kBytes,             // `width` plain bytes
  kLibraryInfo,       // OupmOptionLibraryInfo: three text pointers
  kAutoConfigResult,  // OupmAutoConfigResult: the host's pair room and printer handle
  kRuleTable,         // a pointer to an OupmTextFieldRule array
  kPictureFeatures,   // a MultiSz of at most `width` bytes, as far as the capacity reaches
};

struct RequestShape {
  std::int32_t code;
  InShape in;
  OutShape out;
  std::uint32_t width;  // bytes of out the answer occupies
};

inline constexpr RequestShape kRequestShapes[] = {
    {OUPM_REQ_IS_SUPPORTED, InShape::kNumber, OutShape::kBytes, OUPM_ANSWER_SIZE_IS_SUPPORTED},
    {OUPM_REQ_MODEL_BY_NAME, InShape::kText, OutShape::kBytes, OUPM_ANSWER_SIZE_MODEL_ID},
    {OUPM_REQ_PAIR1_TEXT, InShape::kNotRead, OutShape::kBytes, OUPM_ANSWER_SIZE_TEXT},
    {OUPM_REQ_PAIR1_DIFFERS, InShape::kText, OutShape::kBytes, OUPM_ANSWER_SIZE_FLAG},
    {OUPM_REQ_KEYWORD_NUMBER, InShape::kText, OutShape::kBytes, OUPM_ANSWER_SIZE_KEYWORD_NUMBER},
    {OUPM_REQ_KEYWORD_PAIR_NUMBER, InShape::kTextPair, OutShape::kBytes, OUPM_ANSWER_SIZE_KEYWORD_NUMBER},
    {OUPM_REQ_ATTRIBUTE_A, InShape::kNotRead, OutShape::kBytes, OUPM_ANSWER_SIZE_ATTRIBUTE},
    {OUPM_REQ_ATTRIBUTE_B, InShape::kNotRead, OutShape::kBytes, OUPM_ANSWER_SIZE_ATTRIBUTE},
    {OUPM_REQ_ATTRIBUTE_C, InShape::kNotRead, OutShape::kBytes, OUPM_ANSWER_SIZE_ATTRIBUTE},
    {OUPM_REQ_ATTRIBUTE_D, InShape::kNotRead, OutShape::kBytes, OUPM_ANSWER_SIZE_ATTRIBUTE},
    {OUPM_REQ_FEATURE_TEXT, InShape::kNotRead, OutShape::kBytes, OUPM_ANSWER_SIZE_TEXT},
    {OUPM_REQ_FEATURE_NUMBER, InShape::kNotRead, OutShape::kBytes, OUPM_ANSWER_SIZE_FEATURE_NUMBER},
    {OUPM_REQ_PAIR2_TEXT, InShape::kNotRead, OutShape::kBytes, OUPM_ANSWER_SIZE_TEXT},
    {OUPM_REQ_PAIR2_EQUALS, InShape::kText, OutShape::kBytes, OUPM_ANSWER_SIZE_FLAG},
    {OUPM_REQ_OPTION_SOURCE_INTERFACE, InShape::kNotRead, OutShape::kBytes, OUPM_ANSWER_SIZE_INTERFACE_VALUE},
    {OUPM_REQ_FEATURE_MASK, InShape::kNotRead, OutShape::kBytes, OUPM_ANSWER_SIZE_FEATURE_MASK},
    {OUPM_REQ_OPTION_LIBRARY_INFO, InShape::kNotRead, OutShape::kLibraryInfo, OUPM_ANSWER_SIZE_LIBRARY_INFO},
    {OUPM_REQ_AUTO_CONFIGURE, InShape::kAutoConfig, OutShape::kAutoConfigResult, OUPM_ANSWER_SIZE_AUTO_CONFIGURE},
    {OUPM_REQ_RULE_TABLE_A, InShape::kNotRead, OutShape::kRuleTable, OUPM_ANSWER_SIZE_RULE_TABLE},
    {OUPM_REQ_RULE_TABLE_B, InShape::kNotRead, OutShape::kRuleTable, OUPM_ANSWER_SIZE_RULE_TABLE},
    {OUPM_REQ_PICTURE_FEATURES, InShape::kCapacity, OutShape::kPictureFeatures, OUPM_ANSWER_SIZE_PICTURE_FEATURES},
    {OUPM_REQ_PICTURE_ID, InShape::kMultiSz, OutShape::kBytes, OUPM_ANSWER_SIZE_PICTURE_ID},
};

// Every other code (108 and the negative ones among them) reads nothing and
// writes nothing.
inline constexpr RequestShape kUnhandledShape = {0, InShape::kNotRead, OutShape::kNone, 0};

constexpr const RequestShape& ShapeOf(std::int32_t code) {
  for (const RequestShape& shape : kRequestShapes)
    if (shape.code == code) return shape;
  return kUnhandledShape;
}

// The pointer fields of an answer: they are written into the trace as zero
// bytes, and what they point to goes beside them.
struct PointerSlots {
  std::uint32_t count;
  std::uint32_t offsets[3];
};

constexpr PointerSlots PointerSlotsOf(OutShape shape) {
  switch (shape) {
    case OutShape::kLibraryInfo:
      return {3,
              {offsetof(OupmOptionLibraryInfo, libraryFileName), offsetof(OupmOptionLibraryInfo, objectId),
               offsetof(OupmOptionLibraryInfo, extraText)}};
    case OutShape::kAutoConfigResult:  // the host's own: its pair room and printer handle
      return {2, {offsetof(OupmAutoConfigResult, pairs), offsetof(OupmAutoConfigResult, printerHandle), 0}};
    case OutShape::kRuleTable:
      return {1, {0, 0, 0}};
    default:
      return {0, {0, 0, 0}};
  }
}

// A trace's first line names this format; a replayer refuses another.
inline constexpr char kTraceFormat[] = "dezariz-trace-1";

}  // namespace dezariz::trace
