#include "autoconfig/auto_config_requests.h"

#include "autoconfig/option_collector.h"
#include "autoconfig/option_library_binding.h"
#include "autoconfig/option_source_table.h"

namespace dezariz {

void QueryOptionSourceInterface(ModelId model, OutValue<std::uint32_t> out) {
  const OptionSourceEntry* row = FindOptionSource(model);
  out.Store(row != nullptr ? row->interfaceValue : 0);
}

void QueryOptionLibraryInfo(ModelId model, OptionLibraryInfo* record) {
  if (record->size != sizeof(OptionLibraryInfo)) return;
  const OptionSourceEntry* row = FindOptionSource(model);
  if (row == nullptr) return;
  record->libraryFileName = row->libraryFileName;
  record->objectId = row->objectId;
  record->extraText = row->extraText;
}

void RunAutoConfiguration(ModelId model, const AutoConfigRequest* request, AutoConfigResult* result) {
  result->pairCount = 0;  // also when a later step refuses the request
  const OptionSourceEntry* row = FindOptionSource(model);
  if (row == nullptr) return;
  if (request->size != sizeof(AutoConfigRequest)) return;
  if (!LatchOptionLibraryPath(request->libraryPath)) return;

  row->collector(request->hostContext, result);  // a failed collection still reports its pairs

  // Asked of the library whichever source the collector took.
  if (QueryOptionText(request->hostContext, "_KTZADC_CommunityName", result->communityName,
                      sizeof result->communityName) != 0)
    result->communityName[0] = '\0';
  std::int32_t version = 0;
  if (QueryOptionInteger(request->hostContext, "_KTZADC_SNMPVersion", 0, &version) != 0) version = 0;
  result->snmpVersion = version;
}

}  // namespace dezariz
