// The host's auto-configuration records. The host allocates them and the module
// reads and writes them in place, so every offset is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dezariz {

struct OptionLibraryInfo {  // request 1002
  std::uint32_t size;       // must be 40
  std::uint32_t untouched1;
  const char* libraryFileName;
  const char* objectId;
  const char* extraText;
  std::uint64_t untouched2;
};
static_assert(sizeof(OptionLibraryInfo) == 40);
static_assert(offsetof(OptionLibraryInfo, libraryFileName) == 8);
static_assert(offsetof(OptionLibraryInfo, objectId) == 16);
static_assert(offsetof(OptionLibraryInfo, extraText) == 24);

struct AutoConfigRequest {  // request 1003, in
  std::uint32_t size;       // must be 32
  std::uint32_t notRead1;
  const char* libraryPath;
  void* hostContext;  // passed through to the option library, never interpreted
  std::uint64_t notRead2;
};
static_assert(sizeof(AutoConfigRequest) == 32);
static_assert(offsetof(AutoConfigRequest, libraryPath) == 8);
static_assert(offsetof(AutoConfigRequest, hostContext) == 16);

struct OptionPair {
  const char* keyword;
  const char* option;
};
static_assert(sizeof(OptionPair) == 16);
static_assert(offsetof(OptionPair, option) == 8);

inline constexpr std::size_t kNetworkAddressSize = 42;
inline constexpr std::size_t kCommunityNameSize = 34;

struct AutoConfigResult {  // request 1003, out; the host may make it longer
  std::int32_t pairCount;
  std::uint32_t untouched;
  OptionPair* pairs;  // room for four, never null
  char networkAddress[kNetworkAddressSize];
  char communityName[kCommunityNameSize];
  std::int32_t snmpVersion;
  void* printerHandle;  // null: ask the option library instead of the spooler
};
static_assert(offsetof(AutoConfigResult, pairCount) == 0);
static_assert(offsetof(AutoConfigResult, pairs) == 8);
static_assert(offsetof(AutoConfigResult, networkAddress) == 16);
static_assert(offsetof(AutoConfigResult, communityName) == 58);
static_assert(offsetof(AutoConfigResult, snmpVersion) == 92);
static_assert(offsetof(AutoConfigResult, printerHandle) == 96);
static_assert(sizeof(AutoConfigResult) == 104);

}  // namespace dezariz
