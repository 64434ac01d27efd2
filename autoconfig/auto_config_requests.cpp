#include "autoconfig/auto_config_requests.h"

#include "autoconfig/host_records.h"
#include "autoconfig/option_collector.h"
#include "autoconfig/option_library_binding.h"
#include "src/common/model_catalogue.h"

namespace dezariz {
namespace {

const OptionSource* FindOptionSource(ModelId model) {
  const OptionSource& source = FindModel(model).optionSource;
  return source.libraryFileName != nullptr ? &source : nullptr;
}

}  // namespace

void QueryOptionSourceInterface(ModelId model, OutValue<std::uint32_t> out) {
  const OptionSource* source = FindOptionSource(model);
  out.Store(source != nullptr ? source->interfaceValue : 0);
}

void QueryOptionLibraryInfo(ModelId model, void* record) {
  const OptionLibraryInfoView info(record);
  if (info.Size() != sizeof(OptionLibraryInfo)) return;
  const OptionSource* source = FindOptionSource(model);
  if (source == nullptr) return;
  info.SetTexts(source->libraryFileName, source->objectId, source->extraText);
}

void RunAutoConfiguration(ModelId model, const void* request, void* result) {
  const AutoConfigRequestView in(request);
  const AutoConfigResultView out(result);
  const bool accepted = FindOptionSource(model) != nullptr && in.Size() == sizeof(AutoConfigRequest) &&
                        LatchOptionLibraryPath(in.LibraryPath());
  if (!accepted) {
    out.ClearPairs();  // a refusal reports no pairs
    return;
  }

  void* const hostContext = in.HostContext();
  CollectInstalledOptions(hostContext, result);  // a failed collection still reports its pairs

  // Asked of the library whichever source the collector took.
  if (QueryOptionText(hostContext, "_KTZADC_CommunityName", out.CommunityName(), kCommunityNameSize) != 0)
    out.CommunityName()[0] = '\0';
  std::int32_t version = 0;
  if (QueryOptionInteger(hostContext, "_KTZADC_SNMPVersion", 0, &version) != 0) version = 0;
  out.SetSnmpVersion(version);
}

}  // namespace dezariz
