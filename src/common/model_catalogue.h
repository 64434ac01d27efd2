// The static model catalogue: one row per supported printer model, closed by an
// all-zero end row that an unknown ModelId selects.
#pragma once

#include <cstdint>
#include <iterator>

#include "src/common/request_types.h"
#include "src/common/rule_tables.h"

namespace dezariz {

struct KeywordValueEntry {
  const char* keyword;  // null ends the table; the end row's value answers a miss
  std::uint16_t value;
};

struct StringPairEntry {
  std::uint32_t key;             // 0 ends the table
  const char* const* texts;      // {first text, second text}
};

struct FeatureNameEntry {
  std::uint32_t key;  // 0 ends the table
  const char* text;
  std::uint32_t value;
};

struct ModelEntry {
  const char* name;
  ModelId id;
  std::uint16_t attributeA;
  std::uint16_t attributeB;
  std::uint16_t attributeC;
  std::uint16_t attributeD;
  std::uint32_t featureMask;
  const KeywordValueEntry* keywordTable1;
  const KeywordValueEntry* keywordTable2;
  const StringPairEntry* stringPairs;
  const FeatureNameEntry* featureNames;
  const TextFieldRule* ruleTableA;
  const TextFieldRule* ruleTableB;
};

inline constexpr ModelId kVeltra7720N = 8741;
inline constexpr ModelId kVeltra7720DN = 8742;

inline constexpr FeatureNameEntry kFeatureNames[] = {
    {1, "QDHardDisk", 0},
    {0, nullptr, 0},
};

inline constexpr ModelEntry kModelCatalogue[] = {
    {"Veltra 7720N", kVeltra7720N, 3, 0, 3, 0, 0x08292E7C, nullptr, nullptr, nullptr,
     kFeatureNames, kRuleTableA, kRuleTableB},
    {"Veltra 7720DN", kVeltra7720DN, 3, 0, 3, 0, 0x08292E7C, nullptr, nullptr, nullptr,
     kFeatureNames, kRuleTableA, kRuleTableB},
    {},
};

// Announced by request 0. It holds 108, which no handler answers, and not 109,
// which is answered: the host's expectations are kept as they are.
inline constexpr RequestCode kSupportedRequestList[] = {
    0, 1, 102, 103, 105, 108, 400, 450, 1003, 605, 1002, 1001, 1004, 1005, 1006, 1007, -1,
};

constexpr bool CatalogueIsWellFormed() {
  const ModelEntry& end = kModelCatalogue[std::size(kModelCatalogue) - 1];
  if (end.name != nullptr || end.id != 0 || end.attributeA != 0 || end.attributeB != 0 ||
      end.attributeC != 0 || end.attributeD != 0 || end.featureMask != 0 ||
      end.keywordTable1 != nullptr || end.keywordTable2 != nullptr ||
      end.stringPairs != nullptr || end.featureNames != nullptr ||
      end.ruleTableA != nullptr || end.ruleTableB != nullptr)
    return false;
  for (std::size_t i = 0; i + 1 < std::size(kModelCatalogue); ++i) {
    if (kModelCatalogue[i].name == nullptr || kModelCatalogue[i].id == 0) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kModelCatalogue[j].id == kModelCatalogue[i].id) return false;
  }
  return kSupportedRequestList[std::size(kSupportedRequestList) - 1] < 0;
}
static_assert(CatalogueIsWellFormed());

// The model's row, or the end row for an identifier that no row holds.
const ModelEntry& FindModel(ModelId model);

// Handlers of the model queries, each with its typed arguments.
void QueryRequestSupported(ModelId model, std::int32_t testedCode, OutValue<std::uint32_t> out);
void QueryModelByName(const char* name, OutValue<ModelId> out);
void QueryAttributeWord(ModelId model, std::uint16_t ModelEntry::*word, OutValue<std::uint16_t> out);
void QueryFeatureMask(ModelId model, OutValue<std::uint32_t> out);
void QueryPairFirstText(ModelId model, std::uint32_t key, void* out);
void QueryPairDiffersFromSecond(ModelId model, std::uint32_t key, const char* text,
                                OutValue<std::uint32_t> out);
void QueryPairEqualsSecond(ModelId model, std::uint32_t key, const char* text,
                           OutValue<std::uint32_t> out);
std::uint16_t KeywordNumber(ModelId model, const char* keyword);
void QueryKeywordNumber(ModelId model, const char* keyword, OutValue<std::uint16_t> out);
void QueryKeywordPairNumber(ModelId model, const char* const* keywords,
                            OutValue<std::uint16_t> out);
void QueryFeatureText(ModelId model, void* out);
void QueryFeatureNumber(ModelId model, OutValue<std::uint32_t> out);
void QueryRuleTable(ModelId model, const TextFieldRule* ModelEntry::*table,
                    OutValue<const TextFieldRule*> out);

}  // namespace dezariz
