#include "autoconfig/option_collector.h"

#include "autoconfig/option_library_binding.h"
#include "platform/spooler_calls.h"

namespace dezariz {
namespace {

constexpr char kTrayKeyword[] = "QDPaperTrayConfiguration";
constexpr char kDuplexKeyword[] = "QDDuplexOption";
constexpr char kMemoryKeyword[] = "InstalledMemory";
constexpr char kHardDiskKeyword[] = "QDHardDisk";
constexpr char kTrue[] = "True";
constexpr char kFalse[] = "False";
constexpr char kTrayModule[] = "1TrayModule";
constexpr char kNoTrayModule[] = "None";

// The tray count that means the optional tray module is fitted.
constexpr std::uint32_t kTraysWithModule = 3;

const char* TrayOption(bool fitted) { return fitted ? kTrayModule : kNoTrayModule; }
const char* YesNo(bool yes) { return yes ? kTrue : kFalse; }

// A printer-data number of N bytes, little-endian whatever the build.
template <std::size_t N>
struct PrinterNumber {
  std::uint8_t bytes[N] = {};
  std::uint32_t Value() const {
    std::uint32_t value = 0;
    for (std::size_t i = N; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
  }
};

// Counts only a read that succeeded with exactly the expected size: Wine
// reports the buffer's size as the needed size for a missing value, too.
template <std::size_t N>
bool ReadPrinterNumber(platform::PrinterHandle printer, const char* valueName, PrinterNumber<N>* number) {
  std::uint32_t type = 0;
  std::uint32_t needed = 0;
  const std::uint32_t result = platform::GetPrinterDataA(printer, valueName, &type, number->bytes, N, &needed);
  return result == 0 && needed == N;
}

// The first read that fails ends the collection; what it appended stays.
void CollectFromSpooler(AutoConfigResultView result) {
  platform::PrinterHandle printer = result.PrinterHandle();

  PrinterNumber<4> trays;
  if (!ReadPrinterNumber(printer, "LM_InputTray", &trays)) return;
  result.AppendPair(kTrayKeyword, TrayOption(trays.Value() == kTraysWithModule));

  PrinterNumber<2> duplex;
  if (!ReadPrinterNumber(printer, "LM_DuplexModule", &duplex)) return;
  result.AppendPair(kDuplexKeyword, YesNo(duplex.Value() != 0));

  PrinterNumber<4> memory;
  if (!ReadPrinterNumber(printer, "LM_MemorySizeInMByte", &memory)) return;
  result.AppendPair(kMemoryKeyword, MemoryOptionName(static_cast<std::int32_t>(memory.Value())));

  PrinterNumber<2> disk;
  if (!ReadPrinterNumber(printer, "LM_HardDisk", &disk)) return;
  if (disk.Value() == 0) {
    // Into the same, zero buffer, and neither result nor size looked at: a
    // missing or too large RAM disk value leaves it zero.
    ReadPrinterNumber(printer, "LM_RamDisk", &disk);
  }
  result.AppendPair(kHardDiskKeyword, YesNo(disk.Value() != 0));
}

void CollectFromLibrary(const char* library, void* hostContext, AutoConfigResultView result) {
  if (QueryOptionString(library, hostContext, "_KTZADC_NetworkAddress", 0, result.NetworkAddress(),
                        kNetworkAddressSize) != 0)
    return;

  std::uint16_t duplex = 0;
  const bool duplexRead = QueryOptionBoolean(library, hostContext, "DuplexModule", 0, &duplex) == 0;
  result.AppendPair(kDuplexKeyword, YesNo(duplexRead && duplex != 0));

  std::int32_t trays = 0;
  const bool traysRead = QueryOptionInteger(library, hostContext, "NumberOfInputTray", 0, &trays) == 0;
  result.AppendPair(kTrayKeyword, TrayOption(traysRead && trays == static_cast<std::int32_t>(kTraysWithModule)));

  std::int32_t memory = 0;
  if (QueryOptionInteger(library, hostContext, "MemorySizeInMByte", 0, &memory) == 0)
    result.AppendPair(kMemoryKeyword, MemoryOptionName(memory));

  std::uint16_t disk = 0;
  bool diskFitted = QueryOptionBoolean(library, hostContext, "HardDisk", 0, &disk) == 0 && disk != 0;
  if (!diskFitted) {
    std::uint16_t ramDisk = 0;
    diskFitted = QueryOptionBoolean(library, hostContext, "RamDisk", 0, &ramDisk) == 0 && ramDisk != 0;
  }
  result.AppendPair(kHardDiskKeyword, YesNo(diskFitted));
}

}  // namespace

const char* MemoryOptionName(std::int32_t megabytes) {
  if (megabytes <= 256) return "256Meg";
  if (megabytes <= 512) return "512Meg";
  if (megabytes <= 768) return "768Meg";
  if (megabytes <= 1280) return "1280Meg";
  return "256Meg";  // an unknown larger size reads as the smallest
}

void CollectInstalledOptions(const char* library, void* hostContext, void* record) {
  const AutoConfigResultView result(record);
  result.ClearPairs();
  if (result.PrinterHandle() != nullptr)
    CollectFromSpooler(result);
  else
    CollectFromLibrary(library, hostContext, result);
}

}  // namespace dezariz
