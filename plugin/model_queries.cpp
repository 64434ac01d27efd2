// Model queries: every answer is read from the constant catalogue.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "plugin/model_queries.h"

#include "common/nul_scan.h"
#include "plugin/model_catalogue.h"

namespace dezariz {
namespace {

// A keyword table that a model does not have answers every keyword with this.
constexpr std::uint16_t kNoKeywordTableNumber = 11;
// The one keyword that request 4 answers without a table.
constexpr const char kUseFormTrayTable[] = "*UseFormTrayTable";
// Request 7 consults the second table only after this first-stage answer.
constexpr std::uint16_t kSecondStageNumber = 8;

std::uint16_t LookUpKeyword(const KeywordValueEntry* table, const char* keyword) {
  if (table == nullptr) return kNoKeywordTableNumber;
  const KeywordValueEntry* row = table;
  while (row->keyword != nullptr && std::strcmp(row->keyword, keyword) != 0) ++row;
  return row->value;
}

// String pairs and feature names: rows keyed by a number, ended by key 0.
template <typename Row>
const Row* FindKeyed(const Row* table, std::uint32_t key) {
  if (table == nullptr) return nullptr;
  for (; table->key != 0; ++table)
    if (table->key == key) return table;
  return nullptr;
}

const char* PairText(ModelId model, std::uint32_t key, int which) {
  const StringPairEntry* pair = FindKeyed(FindModel(model).stringPairs, key);
  if (pair == nullptr || pair->texts == nullptr) return nullptr;
  return pair->texts[which];
}

// kSupportedRequestList as a bitset made at compile time: one test per request 0.
constexpr std::size_t kCodeWords = 16;  // codes 0 to 1023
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
constexpr CodeSet kSupportedCodes = SupportedCodes();

bool CatalogueHolds(RequestCode code) {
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
constexpr NameSizes kNameSizes = MeasureNames();

// Exactly the text and its NUL, in a few fixed-size moves.
void CopyShortText(void* out, const char* text) {
  nul_scan::CopyBytes(static_cast<char*>(out), text, nul_scan::TextLength(text) + 1);
}

}  // namespace

void QueryRequestSupported(ModelId model, std::int32_t testedCode, OutValue<std::uint32_t> out) {
  // Code 1 (model by name) must work before the host knows any model.
  const bool supported =
      testedCode == OUPM_REQ_MODEL_BY_NAME || (FindModel(model).id != 0 && CatalogueHolds(testedCode));
  out.Store(supported ? 1 : 0);
}

void QueryModelByName(const char* name, OutValue<ModelId> out) {
  // Lengths first, then the bytes a block at a time: the host's text is
  // measured once, and a name of another length is never compared.
  const std::size_t bytes = nul_scan::TextLength(name) + 1;
  std::size_t i = 0;
  while (kModelCatalogue[i].name != nullptr &&
         !(kNameSizes.bytes[i] == bytes && nul_scan::SameBytes(kModelCatalogue[i].name, name, bytes)))
    ++i;
  out.Store(kModelCatalogue[i].id);
}

void QueryAttributeWord(ModelId model, std::uint16_t ModelEntry::*word, OutValue<std::uint16_t> out) {
  out.Store(FindModel(model).*word);
}

void QueryFeatureMask(ModelId model, OutValue<std::uint32_t> out) {
  if (out.IsNull()) return;
  out.Store(FindModel(model).featureMask);
}

void QueryPairFirstText(ModelId model, std::uint32_t key, void* out) {
  const char* text = PairText(model, key, 0);
  CopyTextOut(out, text != nullptr ? text : "");
}

void QueryPairDiffersFromSecond(ModelId model, std::uint32_t key, const char* text, OutValue<std::uint32_t> out) {
  const char* second = PairText(model, key, 1);
  out.Store(second != nullptr && std::strcmp(text, second) != 0 ? 1 : 0);
}

void QueryPairEqualsSecond(ModelId model, std::uint32_t key, const char* text, OutValue<std::uint32_t> out) {
  const char* second = PairText(model, key, 1);
  out.Store(second != nullptr && std::strcmp(text, second) == 0 ? 1 : 0);
}

std::uint16_t KeywordNumber(ModelId model, const char* keyword) {
  if (std::strcmp(keyword, kUseFormTrayTable) == 0) return 0;
  return LookUpKeyword(FindModel(model).keywordTable1, keyword);
}

void QueryKeywordNumber(ModelId model, const char* keyword, OutValue<std::uint16_t> out) {
  out.Store(KeywordNumber(model, keyword));
}

void QueryKeywordPairNumber(ModelId model, const char* const* keywords, OutValue<std::uint16_t> out) {
  std::uint16_t number = KeywordNumber(model, keywords[0]);
  if (number == kSecondStageNumber) number = LookUpKeyword(FindModel(model).keywordTable2, keywords[1]);
  out.Store(number);
}

void QueryFeatureText(ModelId model, void* out) {
  const FeatureNameEntry* feature = FindKeyed(FindModel(model).featureNames, 1);
  CopyShortText(out, feature != nullptr && feature->text != nullptr ? feature->text : "");
}

void QueryFeatureNumber(ModelId model, OutValue<std::uint32_t> out) {
  const FeatureNameEntry* feature = FindKeyed(FindModel(model).featureNames, 1);
  out.Store(feature != nullptr ? feature->value : 0);
}

void QueryRuleTable(ModelId model, const TextFieldRule* ModelEntry::*table, OutValue<const TextFieldRule*> out) {
  out.Store(FindModel(model).*table);
}

}  // namespace dezariz
