// Stand-ins for platform/spooler_calls.h; see platform/hosted/spooler_fakes.h.
// The answers copy what Wine's spooler was seen to do.
#include "platform/spooler_calls.h"

#include "platform/hosted/spooler_fakes.h"
#include "platform/hosted/stand_in_scope.h"

namespace dezariz::platform {

std::uint32_t GetPrinterDataA(PrinterHandle printer, const char* valueName, std::uint32_t* type, void* data,
                              std::uint32_t size, std::uint32_t* needed) {
  hosted::StandInScope scope;
  constexpr std::uint32_t kRegBinary = 3;
  auto* fake = static_cast<hosted::FakePrinter*>(printer);
  if (fake == nullptr) return kErrorInvalidHandle;
  fake->reads.push_back(valueName);
  const auto found = fake->values.find(valueName);
  if (found == fake->values.end()) {
    *type = 0;
    if (fake->missingReportsBufferSize) *needed = size;
    return kErrorFileNotFound;
  }
  const std::vector<std::uint8_t>& value = found->second;
  *type = kRegBinary;
  *needed = static_cast<std::uint32_t>(value.size());
  if (value.size() > size) return kErrorMoreData;
  if (!value.empty()) std::memcpy(data, value.data(), value.size());
  return kErrorSuccess;
}

// The stand-in needs nothing to reach its fake printers.
}  // namespace dezariz::platform
