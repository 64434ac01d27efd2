// What a trace records of each request, from the one request-shape table:
// how `in` is read, how many bytes of `out` are the answer, and which of
// those bytes are pointers. The tracing proxy writes by it and the host's
// replayer reads by it, so the two cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/request_shapes.h"
#include "dezariz/oupm.h"

namespace dezariz::trace {

using client::AnswerKind;
using client::InKind;
using client::RequestShape;

// The row of a routed code; null for every other code (108 and the negative
// ones among them), which reads nothing and writes nothing.
constexpr const RequestShape* ShapeOf(std::int32_t code) { return client::FindRequestShape(code); }

// The answer's width for this call: the request's own, except for the
// picture feature list, which is written only as far as the host's capacity.
constexpr std::size_t AnswerWidth(const RequestShape& shape, std::uint32_t capacity) {
  if (shape.answer == AnswerKind::kMultiSz) return capacity < shape.width ? capacity : shape.width;
  return shape.width;
}

// The pointer fields of an answer: written into the trace as zero bytes, and
// what they point to goes beside them.
struct PointerSlots {
  std::uint32_t count;
  std::uint32_t offsets[3];
};

constexpr PointerSlots PointerSlotsOf(AnswerKind answer) {
  switch (answer) {
    case AnswerKind::kLibraryInfo:
      return {3,
              {offsetof(OupmOptionLibraryInfo, libraryFileName), offsetof(OupmOptionLibraryInfo, objectId),
               offsetof(OupmOptionLibraryInfo, extraText)}};
    case AnswerKind::kAutoConfig:  // the host's own: its pair room and printer handle
      return {2, {offsetof(OupmAutoConfigResult, pairs), offsetof(OupmAutoConfigResult, printerHandle), 0}};
    case AnswerKind::kRuleTable:
      return {1, {0, 0, 0}};
    default:
      return {0, {0, 0, 0}};
  }
}

// A pointer field is followed (what it points to recorded) when the module
// wrote it, or when it points into the module's image (a host handing back a
// record the module filled before); any other value is the host's own and is
// never read.
constexpr bool FollowPointer(bool written, std::uintptr_t pointer, std::uintptr_t imageStart, std::uintptr_t imageEnd) {
  return written || (pointer >= imageStart && pointer < imageEnd);
}

// The widest answer, for the snapshots of out.
inline constexpr std::size_t kWidestAnswer = [] {
  std::size_t widest = 0;
  for (const RequestShape& shape : client::kRequestShapes) widest = shape.width > widest ? shape.width : widest;
  return widest;
}();

// The formats a trace's header names. Format 1: one header, one line per call
// written when it returned. Format 2: a header per load of the proxy, and a
// begin line before each call is forwarded and an end line when it returns.
inline constexpr char kTraceFormat1[] = "dezariz-trace-1";
inline constexpr char kTraceFormat2[] = "dezariz-trace-2";

// How much of a record the module reads before it decides to refuse it: the
// size field of 1002's record; with another size nothing else is touched.
inline constexpr std::size_t kSizeFieldWidth = sizeof(std::uint32_t);

// The width of out the module may read or write in one call, given the size
// field of request 1002's record (the only record whose size the module
// reads through out): 1002 with a size other than 40 touches the field alone.
constexpr std::size_t AnswerWidthOfRecord(const RequestShape& shape, std::size_t width, std::uint32_t sizeField) {
  if (shape.answer == AnswerKind::kLibraryInfo && sizeField != sizeof(OupmOptionLibraryInfo)) return kSizeFieldWidth;
  return width;
}

}  // namespace dezariz::trace
