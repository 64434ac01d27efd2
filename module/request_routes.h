// The routing table of OupmFunction: one row per request code, and the dense
// index built from it at compile time. Each row's adapter is the one place
// where the untyped in and out become typed views.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "autoconfig/auto_config_requests.h"
#include "common/request_types.h"
#include "dezariz/oupm.h"
#include "plugin/model_catalogue.h"
#include "plugin/model_queries.h"
#include "plugin/picture_selection.h"

namespace dezariz {

using RequestHandler = std::intptr_t (*)(ModelId model, std::intptr_t in, void* out);

struct Route {
  RequestCode code;
  RequestHandler handler;
};

template <typename T>
const T* InPointer(std::intptr_t in) {
  return reinterpret_cast<const T*>(in);
}

// The auto-configuration requests see the model's option source, not the
// catalogue: null for a model without one.
constexpr const OptionSource* OptionSourceOf(ModelId model) {
  const OptionSource& source = FindModel(model).optionSource;
  return source.libraryFileName != nullptr ? &source : nullptr;
}

// The picture requests (1006, 1007) ignore the model; the other rows return 0.
inline constexpr Route kRoutes[] = {
    {OUPM_REQ_IS_SUPPORTED,
     [](ModelId m, std::intptr_t in, void* out) -> std::intptr_t {
       // The tested code travels in the low 32 bits of in itself.
       QueryRequestSupported(m, static_cast<std::int32_t>(static_cast<std::uint32_t>(in)),
                             OutValue<std::uint32_t>(out));
       return 0;
     }},
    {OUPM_REQ_MODEL_BY_NAME,
     [](ModelId, std::intptr_t in, void* out) -> std::intptr_t {
       QueryModelByName(InPointer<char>(in), OutValue<ModelId>(out));
       return 0;
     }},
    {OUPM_REQ_PAIR1_TEXT,
     [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryPairFirstText(m, 1, out);
       return 0;
     }},
    {OUPM_REQ_PAIR1_DIFFERS,
     [](ModelId m, std::intptr_t in, void* out) -> std::intptr_t {
       QueryPairDiffersFromSecond(m, 1, InPointer<char>(in), OutValue<std::uint32_t>(out));
       return 0;
     }},
    {OUPM_REQ_KEYWORD_NUMBER,
     [](ModelId m, std::intptr_t in, void* out) -> std::intptr_t {
       QueryKeywordNumber(m, InPointer<char>(in), OutValue<std::uint16_t>(out));
       return 0;
     }},
    {OUPM_REQ_KEYWORD_PAIR_NUMBER,
     [](ModelId m, std::intptr_t in, void* out) -> std::intptr_t {
       QueryKeywordPairNumber(m, InPointer<const char*>(in), OutValue<std::uint16_t>(out));
       return 0;
     }},
    {OUPM_REQ_ATTRIBUTE_A,
     [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryAttributeWord(m, &ModelEntry::attributeA, OutValue<std::uint16_t>(out));
       return 0;
     }},
    {OUPM_REQ_ATTRIBUTE_B,
     [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryAttributeWord(m, &ModelEntry::attributeB, OutValue<std::uint16_t>(out));
       return 0;
     }},
    {OUPM_REQ_ATTRIBUTE_C,
     [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryAttributeWord(m, &ModelEntry::attributeC, OutValue<std::uint16_t>(out));
       return 0;
     }},
    {OUPM_REQ_ATTRIBUTE_D,
     [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryAttributeWord(m, &ModelEntry::attributeD, OutValue<std::uint16_t>(out));
       return 0;
     }},
    {OUPM_REQ_FEATURE_TEXT,
     [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryFeatureText(m, out);
       return 0;
     }},
    {OUPM_REQ_FEATURE_NUMBER,
     [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryFeatureNumber(m, OutValue<std::uint32_t>(out));
       return 0;
     }},
    {OUPM_REQ_PAIR2_TEXT,
     [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryPairFirstText(m, 2, out);
       return 0;
     }},
    {OUPM_REQ_PAIR2_EQUALS,
     [](ModelId m, std::intptr_t in, void* out) -> std::intptr_t {
       QueryPairEqualsSecond(m, 2, InPointer<char>(in), OutValue<std::uint32_t>(out));
       return 0;
     }},
    {OUPM_REQ_OPTION_SOURCE_INTERFACE,
     [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryOptionSourceInterface(OptionSourceOf(m), OutValue<std::uint32_t>(out));
       return 0;
     }},
    {OUPM_REQ_FEATURE_MASK,
     [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryFeatureMask(m, OutValue<std::uint32_t>(out));
       return 0;
     }},
    {OUPM_REQ_OPTION_LIBRARY_INFO,
     [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryOptionLibraryInfo(OptionSourceOf(m), out);
       return 0;
     }},
    {OUPM_REQ_AUTO_CONFIGURE,
     [](ModelId m, std::intptr_t in, void* out) -> std::intptr_t {
       RunAutoConfiguration(OptionSourceOf(m), InPointer<void>(in), out);
       return 0;
     }},
    {OUPM_REQ_RULE_TABLE_A,
     [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryRuleTable(m, &ModelEntry::ruleTableA, OutValue<const TextFieldRule*>(out));
       return 0;
     }},
    {OUPM_REQ_RULE_TABLE_B,
     [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryRuleTable(m, &ModelEntry::ruleTableB, OutValue<const TextFieldRule*>(out));
       return 0;
     }},
    {OUPM_REQ_PICTURE_FEATURES,
     [](ModelId, std::intptr_t in, void* out) -> std::intptr_t {
       return reinterpret_cast<std::intptr_t>(CopyPictureFeatureList(InPointer<std::uint32_t>(in), out));
     }},
    {OUPM_REQ_PICTURE_ID,
     [](ModelId, std::intptr_t in, void* out) -> std::intptr_t {
       return SelectPicture(InPointer<char>(in), OutValue<std::uint32_t>(out));
     }},
};

constexpr bool RoutesAreWellFormed() {
  for (std::size_t i = 0; i < std::size(kRoutes); ++i) {
    if (kRoutes[i].code < 0) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kRoutes[j].code == kRoutes[i].code) return false;
  }
  return std::size(kRoutes) < 0xFF;  // a row number fits the index's byte
}
static_assert(RoutesAreWellFormed());

constexpr std::size_t RouteIndexSize() {
  RequestCode largest = 0;
  for (const Route& route : kRoutes)
    if (route.code > largest) largest = route.code;
  return static_cast<std::size_t>(largest) + 1;
}

// One byte per code up to the largest routed one: 0 for no handler, else the
// row's number plus one, so a request is one bounds check and one load away
// from its handler whatever its code.
inline constexpr auto kRouteIndex = [] {
  std::array<std::uint8_t, RouteIndexSize()> index{};
  for (std::size_t row = 0; row < std::size(kRoutes); ++row)
    index[static_cast<std::size_t>(kRoutes[row].code)] = static_cast<std::uint8_t>(row + 1);
  return index;
}();

// The row number plus one of the request's route, 0 for none.
constexpr std::uint8_t RouteSlot(RequestCode request) {
  // A negative code turns into one far above the index.
  const auto code = static_cast<std::size_t>(static_cast<std::uint32_t>(request));
  return code < kRouteIndex.size() ? kRouteIndex[code] : 0;
}

inline RequestHandler FindRoute(RequestCode request) {
  const std::uint8_t slot = RouteSlot(request);
  return slot != 0 ? kRoutes[slot - 1].handler : nullptr;
}

constexpr bool IndexMatchesTable() {
  for (std::size_t row = 0; row < std::size(kRoutes); ++row)
    if (RouteSlot(kRoutes[row].code) != row + 1) return false;
  std::size_t routed = 0;
  for (std::uint8_t slot : kRouteIndex)
    if (slot != 0) ++routed;
  return routed == std::size(kRoutes) && RouteSlot(-1) == 0 &&
         RouteSlot(static_cast<RequestCode>(kRouteIndex.size())) == 0;
}
static_assert(IndexMatchesTable());

}  // namespace dezariz
