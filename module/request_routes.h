// The routing of OupmFunction: a request code finds its handler through a
// table, one row per routed code, and a dense index of handlers built from it
// at compile time. Each row's adapter is the one place where the untyped in
// and out become the typed arguments its handler declares. The table and the
// index are constant objects the export's translation unit sees whole: the
// index is addressed directly, and the simple handlers, defined in their
// headers, are compiled into their adapters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "autoconfig/auto_config_requests.h"
#include "common/request_types.h"
#include "dezariz/oupm.h"
#include "plugin/model_catalogue.h"
#include "plugin/model_queries.h"
#include "plugin/picture_selection.h"

namespace dezariz {

// Every row's handler takes the export's own arguments, as they arrive, so
// that the export hands the call on without moving one of them.
using RequestHandler = std::intptr_t (*)(RequestCode request, std::uint32_t modelId, std::intptr_t in, void* out);

struct Route {
  RequestCode code;
  RequestHandler handler;
};

namespace route_adapters {

// The auto-configuration requests see the model's option source, not the
// catalogue: null for a model without one.
constexpr const OptionSource* OptionSourceOf(ModelId model) {
  const OptionSource& source = FindModel(model).optionSource;
  return source.libraryFileName != nullptr ? &source : nullptr;
}

// A handler parameter is made from the call's arguments by its type alone:
// the model, the model's option source, in as a pointer, out as a typed store
// or as the untyped place of a whole record or text.
template <typename T>
struct Argument;
template <>
struct Argument<ModelId> {
  static ModelId Make(ModelId model, std::intptr_t, void*) { return model; }
};
template <>
struct Argument<const OptionSource*> {
  static const OptionSource* Make(ModelId model, std::intptr_t, void*) { return OptionSourceOf(model); }
};
// Only request 0 takes an integer: the tested code, in the low 32 bits of in.
template <>
struct Argument<std::int32_t> {
  static std::int32_t Make(ModelId, std::intptr_t in, void*) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(in));
  }
};
template <typename T>
struct Argument<const T*> {
  static const T* Make(ModelId, std::intptr_t in, void*) { return reinterpret_cast<const T*>(in); }
};
template <typename T>
struct Argument<OutValue<T>> {
  static OutValue<T> Make(ModelId, std::intptr_t, void* out) { return OutValue<T>(out); }
};
template <>
struct Argument<void*> {
  static void* Make(ModelId, std::intptr_t, void* out) { return out; }
};

// What the export returns for a handler's result: the result itself (a
// pointer as its address). A handler that answers through out alone returns
// 0, in its adapter. A value, not a call: a closure here took the adapter's
// arguments by address, which one compiler then kept on the stack, behind a
// stack canary, with the handler out of line.
template <typename R>
inline std::intptr_t AnswerOf(R result) {
  if constexpr (std::is_pointer_v<R>) {
    return reinterpret_cast<std::intptr_t>(result);
  } else {
    return static_cast<std::intptr_t>(result);
  }
}

// Adapt<Handler> makes every parameter from the call; Adapt<Handler, Fixed>
// passes Fixed as the parameter after the model (a string pair's number, the
// catalogue field to read) and makes the others.
template <auto Handler, auto... Fixed>
struct Adapter;
// The model is the low 16 bits of the host's identifier.
template <typename R, typename... P, R (*Handler)(P...)>
struct Adapter<Handler> {
  static std::intptr_t Run(RequestCode, std::uint32_t modelId, std::intptr_t in, void* out) {
    const auto model = static_cast<ModelId>(modelId);
    if constexpr (std::is_void_v<R>) {
      Handler(Argument<P>::Make(model, in, out)...);
      return 0;
    } else {
      return AnswerOf(Handler(Argument<P>::Make(model, in, out)...));
    }
  }
};
template <typename R, typename F, typename... P, R (*Handler)(ModelId, F, P...), auto Fixed>
struct Adapter<Handler, Fixed> {
  static std::intptr_t Run(RequestCode, std::uint32_t modelId, std::intptr_t in, void* out) {
    const auto model = static_cast<ModelId>(modelId);
    if constexpr (std::is_void_v<R>) {
      Handler(model, Fixed, Argument<P>::Make(model, in, out)...);
      return 0;
    } else {
      return AnswerOf(Handler(model, Fixed, Argument<P>::Make(model, in, out)...));
    }
  }
};
template <auto Handler, auto... Fixed>
inline constexpr RequestHandler Adapt = &Adapter<Handler, Fixed...>::Run;

}  // namespace route_adapters

using route_adapters::Adapt;

// The picture requests (1006, 1007) ignore the model and return their answer
// as well; the other rows return 0.
inline constexpr Route kRoutes[] = {
    {OUPM_REQ_IS_SUPPORTED, Adapt<QueryRequestSupported>},
    {OUPM_REQ_MODEL_BY_NAME, Adapt<QueryModelByName>},
    {OUPM_REQ_PAIR1_TEXT, Adapt<QueryPairFirstText, 1u>},
    {OUPM_REQ_PAIR1_DIFFERS, Adapt<QueryPairDiffersFromSecond, 1u>},
    {OUPM_REQ_KEYWORD_NUMBER, Adapt<QueryKeywordNumber>},
    {OUPM_REQ_KEYWORD_PAIR_NUMBER, Adapt<QueryKeywordPairNumber>},
    {OUPM_REQ_ATTRIBUTE_A, Adapt<QueryAttributeWord, &ModelEntry::attributeA>},
    {OUPM_REQ_ATTRIBUTE_B, Adapt<QueryAttributeWord, &ModelEntry::attributeB>},
    {OUPM_REQ_ATTRIBUTE_C, Adapt<QueryAttributeWord, &ModelEntry::attributeC>},
    {OUPM_REQ_ATTRIBUTE_D, Adapt<QueryAttributeWord, &ModelEntry::attributeD>},
    {OUPM_REQ_FEATURE_TEXT, Adapt<QueryFeatureText>},
    {OUPM_REQ_FEATURE_NUMBER, Adapt<QueryFeatureNumber>},
    {OUPM_REQ_PAIR2_TEXT, Adapt<QueryPairFirstText, 2u>},
    {OUPM_REQ_PAIR2_EQUALS, Adapt<QueryPairEqualsSecond, 2u>},
    {OUPM_REQ_OPTION_SOURCE_INTERFACE, Adapt<QueryOptionSourceInterface>},
    {OUPM_REQ_FEATURE_MASK, Adapt<QueryFeatureMask>},
    {OUPM_REQ_OPTION_LIBRARY_INFO, Adapt<QueryOptionLibraryInfo>},
    {OUPM_REQ_AUTO_CONFIGURE, Adapt<RunAutoConfiguration>},
    {OUPM_REQ_RULE_TABLE_A, Adapt<QueryRuleTable, &ModelEntry::ruleTableA>},
    {OUPM_REQ_RULE_TABLE_B, Adapt<QueryRuleTable, &ModelEntry::ruleTableB>},
    {OUPM_REQ_PICTURE_FEATURES, Adapt<CopyPictureFeatureList>},
    {OUPM_REQ_PICTURE_ID, Adapt<SelectPicture>},
};

constexpr bool RoutesAreWellFormed() {
  for (std::size_t i = 0; i < std::size(kRoutes); ++i) {
    if (kRoutes[i].code < 0) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kRoutes[j].code == kRoutes[i].code) return false;
  }
  return true;
}
static_assert(RoutesAreWellFormed());

constexpr std::size_t RouteIndexSize() {
  RequestCode largest = 0;
  for (const Route& route : kRoutes)
    if (route.code > largest) largest = route.code;
  return static_cast<std::size_t>(largest) + 1;
}

// One byte per code up to the largest routed one: 0 for no row, else the
// row's number plus one. The handler index is made from it.
inline constexpr auto kRouteRowOf = [] {
  std::array<std::uint8_t, RouteIndexSize()> rows{};
  for (std::size_t row = 0; row < std::size(kRoutes); ++row)
    rows[static_cast<std::size_t>(kRoutes[row].code)] = static_cast<std::uint8_t>(row + 1);
  return rows;
}();

constexpr bool RowIndexMatchesTable() {
  static_assert(std::size(kRoutes) < 0xFF, "a row number fits a byte");
  for (std::size_t row = 0; row < std::size(kRoutes); ++row)
    if (kRouteRowOf[static_cast<std::size_t>(kRoutes[row].code)] != row + 1) return false;
  std::size_t routed = 0;
  for (std::uint8_t row : kRouteRowOf)
    if (row != 0) ++routed;
  return routed == std::size(kRoutes);
}
static_assert(RowIndexMatchesTable());

// One handler per code up to the largest routed one, null where no row is.
inline constexpr auto kRouteIndex = [] {
  std::array<RequestHandler, RouteIndexSize()> index{};
  for (std::size_t code = 0; code < index.size(); ++code)
    index[code] = kRouteRowOf[code] != 0 ? kRoutes[kRouteRowOf[code] - 1].handler : nullptr;
  return index;
}();

// The handler of the request's code, null for none: one bounds check and one
// load, whatever the code.
inline RequestHandler FindRoute(RequestCode request) {
  // A negative code turns into one far above the index.
  const auto code = static_cast<std::size_t>(static_cast<std::uint32_t>(request));
  return code < kRouteIndex.size() ? kRouteIndex[code] : nullptr;
}

}  // namespace dezariz
