// The static model catalogue: one row per supported printer model holding
// everything the requests answer for it, closed by an all-zero end row that an
// unknown ModelId selects.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "common/option_source.h"
#include "common/request_types.h"
#include "dezariz/oupm.h"
#include "plugin/rule_tables.h"

namespace dezariz {

struct KeywordValueEntry {
  const char* keyword;  // null ends the table; the end row's value answers a miss
  std::uint16_t value;
};

struct StringPairEntry {
  std::uint32_t key;         // 0 ends the table
  const char* const* texts;  // {first text, second text}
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
  OptionSource optionSource;  // none when its library file name is null
};

inline constexpr ModelId kVeltra7720N = OUPM_MODEL_VELTRA_7720N;
inline constexpr ModelId kVeltra7720DN = OUPM_MODEL_VELTRA_7720DN;

inline constexpr FeatureNameEntry kFeatureNames[] = {
    {1, "QDHardDisk", 0},
    {0, nullptr, 0},
};

inline constexpr char kOptionLibraryFileName[] = "qdpscssx.dll";
inline constexpr char kIdentificationObjectId[] = "1.3.6.1.4.1.32473.8.62.1.19.4.28";
inline constexpr char kEmptyText[] = "";

inline constexpr OptionSource kVeltraOptionSource = {
    .interfaceValue = 4,
    .libraryFileName = kOptionLibraryFileName,
    .objectId = kIdentificationObjectId,
    .extraText = kEmptyText,
};

inline constexpr ModelEntry kModelCatalogue[] = {
    {
        .name = "Veltra 7720N",
        .id = kVeltra7720N,
        .attributeA = 3,
        .attributeB = 0,
        .attributeC = 3,
        .attributeD = 0,
        .featureMask = 0x08292E7C,
        .keywordTable1 = nullptr,
        .keywordTable2 = nullptr,
        .stringPairs = nullptr,
        .featureNames = kFeatureNames,
        .ruleTableA = kRuleTableA,
        .ruleTableB = kRuleTableB,
        .optionSource = kVeltraOptionSource,
    },
    {
        .name = "Veltra 7720DN",
        .id = kVeltra7720DN,
        .attributeA = 3,
        .attributeB = 0,
        .attributeC = 3,
        .attributeD = 0,
        .featureMask = 0x08292E7C,
        .keywordTable1 = nullptr,
        .keywordTable2 = nullptr,
        .stringPairs = nullptr,
        .featureNames = kFeatureNames,
        .ruleTableA = kRuleTableA,
        .ruleTableB = kRuleTableB,
        .optionSource = kVeltraOptionSource,
    },
    {},
};

// Announced by request 0 but answered by no handler: the host's expectations
// are kept as they are.
inline constexpr RequestCode kAnnouncedWithoutHandler = 108;

// Announced by request 0. It holds 108 and not OUPM_REQ_ATTRIBUTE_D, which is
// answered all the same.
inline constexpr RequestCode kSupportedRequestList[] = {
    OUPM_REQ_IS_SUPPORTED,
    OUPM_REQ_MODEL_BY_NAME,
    OUPM_REQ_ATTRIBUTE_A,
    OUPM_REQ_ATTRIBUTE_B,
    OUPM_REQ_ATTRIBUTE_C,
    kAnnouncedWithoutHandler,
    OUPM_REQ_FEATURE_TEXT,
    OUPM_REQ_FEATURE_NUMBER,
    OUPM_REQ_AUTO_CONFIGURE,
    OUPM_REQ_OPTION_SOURCE_INTERFACE,
    OUPM_REQ_OPTION_LIBRARY_INFO,
    OUPM_REQ_FEATURE_MASK,
    OUPM_REQ_RULE_TABLE_A,
    OUPM_REQ_RULE_TABLE_B,
    OUPM_REQ_PICTURE_FEATURES,
    OUPM_REQ_PICTURE_ID,
    -1,
};

constexpr bool CatalogueIsWellFormed() {
  const ModelEntry& end = kModelCatalogue[std::size(kModelCatalogue) - 1];
  if (end.name != nullptr || end.id != 0 || end.attributeA != 0 || end.attributeB != 0 || end.attributeC != 0 ||
      end.attributeD != 0 || end.featureMask != 0 || end.keywordTable1 != nullptr || end.keywordTable2 != nullptr ||
      end.stringPairs != nullptr || end.featureNames != nullptr || end.ruleTableA != nullptr ||
      end.ruleTableB != nullptr || end.optionSource.interfaceValue != 0 || end.optionSource.libraryFileName != nullptr)
    return false;
  for (std::size_t i = 0; i + 1 < std::size(kModelCatalogue); ++i) {
    if (kModelCatalogue[i].name == nullptr || kModelCatalogue[i].id == 0) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kModelCatalogue[j].id == kModelCatalogue[i].id) return false;
  }
  return kSupportedRequestList[std::size(kSupportedRequestList) - 1] < 0;
}
static_assert(CatalogueIsWellFormed());

// The identifiers lie in a narrow span: one byte per identifier in it holds
// its row's number, the end row's for an identifier no row holds.
inline constexpr std::size_t kEndRow = std::size(kModelCatalogue) - 1;
inline constexpr ModelId kFirstModelId = [] {
  ModelId first = kModelCatalogue[0].id;
  for (std::size_t i = 0; i < kEndRow; ++i)
    if (kModelCatalogue[i].id < first) first = kModelCatalogue[i].id;
  return first;
}();
inline constexpr std::size_t kModelIdSpan = [] {
  std::size_t last = 0;
  for (std::size_t i = 0; i < kEndRow; ++i)
    last = std::max(last, static_cast<std::size_t>(kModelCatalogue[i].id - kFirstModelId));
  return last + 1;
}();
static_assert(kModelIdSpan <= 256 && kEndRow < 0xFF, "model identifiers too far apart for a byte index");
// One byte more, the end row's, stands for every identifier outside the span:
// the lookup clamps its index instead of branching, so that neither a known
// nor an unknown model costs a taken branch.
inline constexpr auto kModelRows = [] {
  std::array<std::uint8_t, kModelIdSpan + 1> rows{};
  for (std::uint8_t& row : rows) row = static_cast<std::uint8_t>(kEndRow);
  for (std::size_t i = 0; i < kEndRow; ++i) rows[kModelCatalogue[i].id - kFirstModelId] = static_cast<std::uint8_t>(i);
  return rows;
}();

// The number of the model's row, kEndRow for an identifier that no row holds.
constexpr std::size_t ModelRowOf(ModelId model) {
  // An identifier below the first turns into one far above the span.
  const std::size_t at = static_cast<std::size_t>(model) - kFirstModelId;
  return kModelRows[at < kModelIdSpan ? at : kModelIdSpan];
}

// The model's row, or the end row for an identifier that no row holds.
constexpr const ModelEntry& FindModel(ModelId model) { return kModelCatalogue[ModelRowOf(model)]; }

constexpr bool EveryIdentifierFindsItsRow() {
  for (std::size_t i = 0; i <= kEndRow; ++i)
    if (&FindModel(kModelCatalogue[i].id) != &kModelCatalogue[i]) return false;
  for (unsigned id = 0; id <= 0xFFFF; ++id) {
    const ModelEntry& row = FindModel(static_cast<ModelId>(id));
    if (row.id != id && &row != &kModelCatalogue[kEndRow]) return false;
  }
  return true;
}
static_assert(EveryIdentifierFindsItsRow());

}  // namespace dezariz
