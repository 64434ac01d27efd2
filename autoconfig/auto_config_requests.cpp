#include "autoconfig/auto_config_requests.h"

#include "autoconfig/host_records.h"
#include "autoconfig/option_collector.h"
#include "autoconfig/option_library_binding.h"

namespace dezariz {

void QueryOptionSourceInterface(const OptionSource* source, OutValue<std::uint32_t> out) {
  out.Store(source != nullptr ? source->interfaceValue : 0);
}

void QueryOptionLibraryInfo(const OptionSource* source, void* record) {
  const OptionLibraryInfoView info(record);
  if (info.Size() != sizeof(OptionLibraryInfo)) return;
  if (source == nullptr) return;
  info.SetTexts(source->libraryFileName, source->objectId, source->extraText);
}

void RunAutoConfiguration(const OptionSource* source, const void* request, void* result) {
  const AutoConfigRequestView in(request);
  const AutoConfigResultView out(result);
  // Read once: every query of this request loads the same library, whatever
  // another thread latches meanwhile.
  const char* const library =
      source != nullptr && in.Size() == sizeof(AutoConfigRequest) ? AcceptOptionLibraryPath(in.LibraryPath()) : nullptr;
  if (library == nullptr) {
    out.ClearPairs();  // a refusal reports no pairs
    return;
  }

  void* const hostContext = in.HostContext();
  CollectInstalledOptions(library, hostContext, result);

  // Asked of the library whichever source the collector took.
  if (QueryOptionString(library, hostContext, "_KTZADC_CommunityName", 0, out.CommunityName(), kCommunityNameSize) != 0)
    out.CommunityName()[0] = '\0';
  std::int32_t version = 0;
  if (QueryOptionInteger(library, hostContext, "_KTZADC_SNMPVersion", 0, &version) != 0) version = 0;
  out.SetSnmpVersion(version);
}

}  // namespace dezariz
