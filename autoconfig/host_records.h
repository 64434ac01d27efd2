// The host's auto-configuration records, laid out by the public header, and
// the views through which the module reads and writes them in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/request_types.h"
#include "dezariz/oupm.h"

namespace dezariz {

using OptionLibraryInfo = OupmOptionLibraryInfo;  // request 1002
using AutoConfigRequest = OupmAutoConfigRequest;  // request 1003, in
using AutoConfigResult = OupmAutoConfigResult;    // request 1003, out; the host may make it longer
using OptionPair = OupmOptionPair;

inline constexpr std::size_t kNetworkAddressSize = OUPM_NETWORK_ADDRESS_SIZE;
inline constexpr std::size_t kCommunityNameSize = OUPM_COMMUNITY_NAME_SIZE;

// Request 1002's record: its size is read, its three texts written.
class OptionLibraryInfoView {
 public:
  explicit OptionLibraryInfoView(void* record) : record(record) {}
  std::uint32_t Size() const { return LoadField<std::uint32_t>(record, offsetof(OptionLibraryInfo, size)); }
  void SetTexts(const char* libraryFileName, const char* objectId, const char* extraText) const {
    StoreField(record, offsetof(OptionLibraryInfo, libraryFileName), libraryFileName);
    StoreField(record, offsetof(OptionLibraryInfo, objectId), objectId);
    StoreField(record, offsetof(OptionLibraryInfo, extraText), extraText);
  }

 private:
  void* record;
};

// Request 1003's in: read only.
class AutoConfigRequestView {
 public:
  explicit AutoConfigRequestView(const void* record) : record(record) {}
  std::uint32_t Size() const { return LoadField<std::uint32_t>(record, offsetof(AutoConfigRequest, size)); }
  const char* LibraryPath() const { return LoadField<const char*>(record, offsetof(AutoConfigRequest, libraryPath)); }
  void* HostContext() const { return LoadField<void*>(record, offsetof(AutoConfigRequest, hostContext)); }

 private:
  const void* record;
};

// Request 1003's out. The text fields are byte arrays, so handing out their
// address promises no more alignment than the host gave.
class AutoConfigResultView {
 public:
  explicit AutoConfigResultView(void* record) : record(static_cast<unsigned char*>(record)) {}

  void ClearPairs() const { StoreField<std::int32_t>(record, offsetof(AutoConfigResult, pairCount), 0); }
  std::int32_t PairCount() const { return LoadField<std::int32_t>(record, offsetof(AutoConfigResult, pairCount)); }
  // Stores the pair at pairs[pairCount] when both texts are there and the
  // count is one the host's array of four has room after. The count is read
  // back from the host's memory, which the module does not own.
  void AppendPair(const char* keyword, const char* option) const {
    if (keyword == nullptr || option == nullptr) return;
    const std::int32_t count = PairCount();
    if (count < 0 || count >= static_cast<std::int32_t>(OUPM_MAX_OPTION_PAIRS)) return;
    auto* pairs = LoadField<unsigned char*>(record, offsetof(AutoConfigResult, pairs));
    const OptionPair pair{keyword, option};
    std::memcpy(pairs + static_cast<std::size_t>(count) * sizeof pair, &pair, sizeof pair);
    StoreField<std::int32_t>(record, offsetof(AutoConfigResult, pairCount), count + 1);
  }
  char* NetworkAddress() const { return reinterpret_cast<char*>(record + offsetof(AutoConfigResult, networkAddress)); }
  char* CommunityName() const { return reinterpret_cast<char*>(record + offsetof(AutoConfigResult, communityName)); }
  void SetSnmpVersion(std::int32_t version) const {
    StoreField(record, offsetof(AutoConfigResult, snmpVersion), version);
  }
  void* PrinterHandle() const { return LoadField<void*>(record, offsetof(AutoConfigResult, printerHandle)); }

 private:
  unsigned char* record;
};

}  // namespace dezariz
