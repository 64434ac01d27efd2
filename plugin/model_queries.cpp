// Model queries: every answer is read from the constant catalogue.
#include <cstddef>
#include <cstdint>
#include <cstring>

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

const char* PairText(ModelId model, std::uint32_t key, int which) {
  const StringPairEntry* pair = model_query_parts::FindKeyed(FindModel(model).stringPairs, key);
  if (pair == nullptr || pair->texts == nullptr) return nullptr;
  return pair->texts[which];
}

}  // namespace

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

}  // namespace dezariz
