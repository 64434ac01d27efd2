// The routing table of OupmFunction: one row per request code. Each row's
// adapter is the one place where the untyped in and out become typed views.
#pragma once

#include <cstdint>
#include <iterator>

#include "autoconfig/auto_config_requests.h"
#include "src/common/model_catalogue.h"
#include "plugin/picture_selection.h"

namespace dezariz {

using ModelHandler = std::intptr_t (*)(ModelId model, std::intptr_t in, void* out);
using PictureHandler = std::intptr_t (*)(std::intptr_t in, void* out);

struct ModelRoute {
  RequestCode code;
  ModelHandler handler;
};

// The picture requests ignore the model, so they never see it.
struct PictureRoute {
  RequestCode code;
  PictureHandler handler;
};

template <typename T>
const T* InPointer(std::intptr_t in) {
  return reinterpret_cast<const T*>(in);
}

inline constexpr PictureRoute kPictureRoutes[] = {
    {1006, [](std::intptr_t in, void* out) -> std::intptr_t {
       return reinterpret_cast<std::intptr_t>(CopyPictureFeatureList(InPointer<std::uint32_t>(in), out));
     }},
    {1007, [](std::intptr_t in, void* out) -> std::intptr_t {
       return SelectPicture(InPointer<char>(in), OutValue<std::uint32_t>(out));
     }},
};

inline constexpr ModelRoute kModelRoutes[] = {
    {0, [](ModelId m, std::intptr_t in, void* out) -> std::intptr_t {
       // The tested code travels in the low 32 bits of in itself.
       QueryRequestSupported(m, static_cast<std::int32_t>(static_cast<std::uint32_t>(in)),
                             OutValue<std::uint32_t>(out));
       return 0;
     }},
    {1, [](ModelId, std::intptr_t in, void* out) -> std::intptr_t {
       QueryModelByName(InPointer<char>(in), OutValue<ModelId>(out));
       return 0;
     }},
    {2, [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryPairFirstText(m, 1, out);
       return 0;
     }},
    {3, [](ModelId m, std::intptr_t in, void* out) -> std::intptr_t {
       QueryPairDiffersFromSecond(m, 1, InPointer<char>(in), OutValue<std::uint32_t>(out));
       return 0;
     }},
    {4, [](ModelId m, std::intptr_t in, void* out) -> std::intptr_t {
       QueryKeywordNumber(m, InPointer<char>(in), OutValue<std::uint16_t>(out));
       return 0;
     }},
    {7, [](ModelId m, std::intptr_t in, void* out) -> std::intptr_t {
       QueryKeywordPairNumber(m, InPointer<const char*>(in), OutValue<std::uint16_t>(out));
       return 0;
     }},
    {102, [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryAttributeWord(m, &ModelEntry::attributeA, OutValue<std::uint16_t>(out));
       return 0;
     }},
    {103, [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryAttributeWord(m, &ModelEntry::attributeB, OutValue<std::uint16_t>(out));
       return 0;
     }},
    {105, [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryAttributeWord(m, &ModelEntry::attributeC, OutValue<std::uint16_t>(out));
       return 0;
     }},
    {109, [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryAttributeWord(m, &ModelEntry::attributeD, OutValue<std::uint16_t>(out));
       return 0;
     }},
    {400, [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryFeatureText(m, out);
       return 0;
     }},
    {450, [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryFeatureNumber(m, OutValue<std::uint32_t>(out));
       return 0;
     }},
    {600, [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryPairFirstText(m, 2, out);
       return 0;
     }},
    {601, [](ModelId m, std::intptr_t in, void* out) -> std::intptr_t {
       QueryPairEqualsSecond(m, 2, InPointer<char>(in), OutValue<std::uint32_t>(out));
       return 0;
     }},
    {605, [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryOptionSourceInterface(m, OutValue<std::uint32_t>(out));
       return 0;
     }},
    {1001, [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryFeatureMask(m, OutValue<std::uint32_t>(out));
       return 0;
     }},
    {1002, [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryOptionLibraryInfo(m, static_cast<OptionLibraryInfo*>(out));
       return 0;
     }},
    {1003, [](ModelId m, std::intptr_t in, void* out) -> std::intptr_t {
       RunAutoConfiguration(m, InPointer<AutoConfigRequest>(in), static_cast<AutoConfigResult*>(out));
       return 0;
     }},
    {1004, [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryRuleTable(m, &ModelEntry::ruleTableA, OutValue<const TextFieldRule*>(out));
       return 0;
     }},
    {1005, [](ModelId m, std::intptr_t, void* out) -> std::intptr_t {
       QueryRuleTable(m, &ModelEntry::ruleTableB, OutValue<const TextFieldRule*>(out));
       return 0;
     }},
};

constexpr bool RoutesAreUnique() {
  for (std::size_t i = 0; i < std::size(kModelRoutes); ++i) {
    for (std::size_t j = 0; j < i; ++j)
      if (kModelRoutes[j].code == kModelRoutes[i].code) return false;
    for (const PictureRoute& p : kPictureRoutes)
      if (p.code == kModelRoutes[i].code) return false;
  }
  return true;
}
static_assert(RoutesAreUnique());

}  // namespace dezariz
