// One option-source row per model: what requests 605 and 1002 hand over, and
// the collector that request 1003 runs.
#pragma once

#include <iterator>

#include "autoconfig/option_collector.h"
#include "src/common/request_types.h"

namespace dezariz {

struct OptionSourceEntry {
  ModelId modelId;
  std::uint16_t interfaceValue;
  const char* libraryFileName;
  const char* objectId;  // the model's identification object, dotted decimal
  const char* extraText;
  OptionCollector collector;
};

inline constexpr char kOptionLibraryFileName[] = "qdpscssx.dll";
inline constexpr char kIdentificationObjectId[] = "1.3.6.1.4.1.32473.8.62.1.19.4.28";
inline constexpr char kEmptyText[] = "";

// Exactly the two models, and no end row: lookups go by the array's size.
inline constexpr OptionSourceEntry kOptionSources[] = {
    {8741, 4, kOptionLibraryFileName, kIdentificationObjectId, kEmptyText, &CollectInstalledOptions},
    {8742, 4, kOptionLibraryFileName, kIdentificationObjectId, kEmptyText, &CollectInstalledOptions},
};
static_assert(std::size(kOptionSources) == 2);
static_assert(kOptionSources[0].modelId != kOptionSources[1].modelId);

constexpr const OptionSourceEntry* FindOptionSource(ModelId model) {
  for (const OptionSourceEntry& row : kOptionSources)
    if (row.modelId == model) return &row;
  return nullptr;
}

}  // namespace dezariz
