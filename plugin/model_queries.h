// Handlers of the model queries, each with its typed arguments; every answer
// is read from the catalogue.
#pragma once

#include <cstdint>

#include "common/request_types.h"
#include "plugin/model_catalogue.h"

namespace dezariz {

void QueryRequestSupported(ModelId model, std::int32_t testedCode, OutValue<std::uint32_t> out);
void QueryModelByName(const char* name, OutValue<ModelId> out);
void QueryAttributeWord(ModelId model, std::uint16_t ModelEntry::*word, OutValue<std::uint16_t> out);
void QueryFeatureMask(ModelId model, OutValue<std::uint32_t> out);
void QueryPairFirstText(ModelId model, std::uint32_t key, void* out);
void QueryPairDiffersFromSecond(ModelId model, std::uint32_t key, const char* text, OutValue<std::uint32_t> out);
void QueryPairEqualsSecond(ModelId model, std::uint32_t key, const char* text, OutValue<std::uint32_t> out);
std::uint16_t KeywordNumber(ModelId model, const char* keyword);
void QueryKeywordNumber(ModelId model, const char* keyword, OutValue<std::uint16_t> out);
void QueryKeywordPairNumber(ModelId model, const char* const* keywords, OutValue<std::uint16_t> out);
void QueryFeatureText(ModelId model, void* out);
void QueryFeatureNumber(ModelId model, OutValue<std::uint32_t> out);
void QueryRuleTable(ModelId model, const TextFieldRule* ModelEntry::*table, OutValue<const TextFieldRule*> out);

}  // namespace dezariz
