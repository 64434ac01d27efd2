// Handlers of the model queries, each with its typed arguments; every answer
// is read from the catalogue. The simple ones are defined here, so that the
// export's routing compiles them into their routes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "common/nul_scan.h"
#include "common/request_types.h"
#include "plugin/model_catalogue.h"

namespace dezariz {
namespace model_query_parts {

// String pairs and feature names: rows keyed by a number, ended by key 0.
template <typename Row>
const Row* FindKeyed(const Row* table, std::uint32_t key) {
  if (table == nullptr) return nullptr;
  for (; table->key != 0; ++table)
    if (table->key == key) return table;
  return nullptr;
}

// kSupportedRequestList as a bitset made at compile time: one test per request 0.
inline constexpr std::size_t kCodeWords = 16;  // codes 0 to 1023
struct CodeSet {
  std::uint64_t words[kCodeWords];
};
constexpr bool SupportedCodesFit() {
  for (const RequestCode* p = kSupportedRequestList; *p >= 0; ++p)
    if (static_cast<std::size_t>(*p) >= kCodeWords * 64) return false;
  return true;
}
static_assert(SupportedCodesFit(), "a supported code lies beyond the set");
constexpr CodeSet SupportedCodes() {
  CodeSet set{};
  for (const RequestCode* p = kSupportedRequestList; *p >= 0; ++p) set.words[*p / 64] |= std::uint64_t{1} << (*p % 64);
  return set;
}
inline constexpr CodeSet kSupportedCodes = SupportedCodes();

inline bool CatalogueHolds(RequestCode code) {
  const auto c = static_cast<std::uint32_t>(code);  // a negative code becomes too large
  return c < kCodeWords * 64 && ((kSupportedCodes.words[c / 64] >> (c % 64)) & 1) != 0;
}

// Each catalogue row's name length with its NUL, measured at compile time.
struct NameSizes {
  std::size_t bytes[std::size(kModelCatalogue)];
};
constexpr NameSizes MeasureNames() {
  NameSizes sizes{};
  for (std::size_t i = 0; kModelCatalogue[i].name != nullptr; ++i)
    sizes.bytes[i] = std::char_traits<char>::length(kModelCatalogue[i].name) + 1;
  return sizes;
}
inline constexpr NameSizes kNameSizes = MeasureNames();

// The row of the first model whose name, NUL included, is the `bytes` bytes
// at `name`; the end row for none. Each row's test is compiled with its
// name's length and bytes as constants.
template <std::size_t... Row>
std::size_t RowNamed(const char* name, std::size_t bytes, std::index_sequence<Row...>) {
  std::size_t row = kEndRow;
  (void)((kNameSizes.bytes[Row] == bytes && nul_scan::SameBytes(kModelCatalogue[Row].name, name, kNameSizes.bytes[Row])
              ? (row = Row, true)
              : false) ||
         ...);
  return row;
}

// Each row's feature text (request 400) with its length and NUL, found at compile time.
struct SizedText {
  const char* text;
  std::size_t bytes;
};
struct FeatureTexts {
  SizedText rows[std::size(kModelCatalogue)];
};
// The end row has no feature table and answers the empty text. A model row
// is not tested for one: the compiler's hosts cannot compare an inline
// table's address with null at compile time, and walking a row without one
// stops the compilation instead.
constexpr FeatureTexts MeasureFeatureTexts() {
  FeatureTexts texts{};
  texts.rows[kEndRow] = {"", 1};
  for (std::size_t i = 0; i < kEndRow; ++i) {
    const FeatureNameEntry* feature = kModelCatalogue[i].featureNames;
    while (feature->key != 0 && feature->key != 1) ++feature;
    const char* text = feature->key != 0 && feature->text != nullptr ? feature->text : "";
    texts.rows[i] = {text, std::char_traits<char>::length(text) + 1};
  }
  return texts;
}
inline constexpr FeatureTexts kFeatureTexts = MeasureFeatureTexts();
constexpr bool FeatureTextsAreSmall() {
  for (const SizedText& text : kFeatureTexts.rows)
    if (text.bytes > 16) return false;
  return true;
}
static_assert(FeatureTextsAreSmall(), "request 400 copies in fixed-size moves alone");

}  // namespace model_query_parts

// The row number of the model in the catalogue, kEndRow for an unknown one.
constexpr std::size_t ModelRow(ModelId model) { return ModelRowOf(model); }

inline void QueryRequestSupported(ModelId model, std::int32_t testedCode, OutValue<std::uint32_t> out) {
  // Code 1 (model by name) must work before the host knows any model.
  const bool supported = testedCode == OUPM_REQ_MODEL_BY_NAME ||
                         (FindModel(model).id != 0 && model_query_parts::CatalogueHolds(testedCode));
  out.Store(supported ? 1 : 0);
}

inline void QueryModelByName(const char* name, OutValue<ModelId> out) {
  // Lengths first, then the bytes: the host's text is measured once, and a
  // name of another length is never compared.
  const std::size_t bytes = nul_scan::TextLength(name) + 1;
  out.Store(kModelCatalogue[model_query_parts::RowNamed(name, bytes, std::make_index_sequence<kEndRow>())].id);
}

inline void QueryAttributeWord(ModelId model, std::uint16_t ModelEntry::*word, OutValue<std::uint16_t> out) {
  out.Store(FindModel(model).*word);
}

inline void QueryFeatureMask(ModelId model, OutValue<std::uint32_t> out) {
  if (out.IsNull()) return;
  out.Store(FindModel(model).featureMask);
}

void QueryPairFirstText(ModelId model, std::uint32_t key, void* out);
void QueryPairDiffersFromSecond(ModelId model, std::uint32_t key, const char* text, OutValue<std::uint32_t> out);
void QueryPairEqualsSecond(ModelId model, std::uint32_t key, const char* text, OutValue<std::uint32_t> out);
std::uint16_t KeywordNumber(ModelId model, const char* keyword);
void QueryKeywordNumber(ModelId model, const char* keyword, OutValue<std::uint16_t> out);
void QueryKeywordPairNumber(ModelId model, const char* const* keywords, OutValue<std::uint16_t> out);

inline void QueryFeatureText(ModelId model, void* out) {
  // Exactly the text and its NUL, in a few fixed-size moves.
  const model_query_parts::SizedText& feature = model_query_parts::kFeatureTexts.rows[ModelRow(model)];
  nul_scan::CopySmall(static_cast<char*>(out), feature.text, feature.bytes);
}

inline void QueryFeatureNumber(ModelId model, OutValue<std::uint32_t> out) {
  const FeatureNameEntry* feature = model_query_parts::FindKeyed(FindModel(model).featureNames, 1);
  out.Store(feature != nullptr ? feature->value : 0);
}

inline void QueryRuleTable(ModelId model, const TextFieldRule* ModelEntry::*table, OutValue<const TextFieldRule*> out) {
  out.Store(FindModel(model).*table);
}

}  // namespace dezariz
