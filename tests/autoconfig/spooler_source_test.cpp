// Request 1003 with a printer handle, through the real export, against a real
// Wine printer whose LM_ values are set with SetPrinterDataA. The community
// name and SNMP version still come from the stand-in option library.
#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/autoconfig/wine_support.h"

namespace dezariz::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The name serves three times: to add the printer, to open it when adding fails, and as a part of
// the registry key that RemoveAllValues clears. All three must agree, or values set through the
// handle would outlive the clearing.
const char kPrinterName[] = "Dezariz Test Printer";
// The names RemoveAllValues deletes. A value that a case sets but that is missing here would stay
// behind and change the cases after it.
const char* const kValueNames[] = {"LM_InputTray", "LM_DuplexModule", "LM_MemorySizeInMByte", "LM_HardDisk",
                                   "LM_RamDisk"};

// A printer on FILE: with Wine's PostScript driver, made once per program.
class WinePrinter {
 public:
  // Adding fails when the printer is still there from an earlier run, so the second way opens it
  // by name. If both fail, the handle stays null, and the test must check handle() before it sets
  // values.
  WinePrinter() {
    DRIVER_INFO_3A driver = {};
    driver.cVersion = 3;
    driver.pName = const_cast<char*>("Wine PostScript Driver");
    driver.pDriverPath = const_cast<char*>("wineps.drv");
    driver.pDataFile = const_cast<char*>("generic.ppd");
    driver.pConfigFile = const_cast<char*>("wineps.drv");
    AddPrinterDriverA(/*pName=*/nullptr, 3, reinterpret_cast<BYTE*>(&driver));  // may be there already

    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(kPrinterName);
    info.pPortName = const_cast<char*>("FILE:");
    info.pDriverName = driver.pName;
    info.pPrintProcessor = const_cast<char*>("WinPrint");
    info.pDatatype = const_cast<char*>("RAW");
    printer = AddPrinterA(/*pName=*/nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (printer == nullptr) {
      // Full access is asked for because Set writes printer data through this handle.
      PRINTER_DEFAULTSA access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
      if (!OpenPrinterA(const_cast<char*>(kPrinterName), &printer, &access)) printer = nullptr;
    }
  }
  // Closes the handle but leaves the printer installed, which is why the constructor has to cope
  // with one that exists.
  ~WinePrinter() {
    if (printer != nullptr) ClosePrinter(printer);
  }
  HANDLE handle() const { return printer; }

  // Wine's DeletePrinterDataA aborts the process, so values go through the key.
  void RemoveAllValues() const {
    const std::string key =
        std::string("System\\CurrentControlSet\\Control\\Print\\Printers\\") + kPrinterName + "\\PrinterDriverData";
    HKEY data = nullptr;
    // With no key there are no values to delete, so failing to open it counts as done; the
    // deletions below ignore a name that isn't there for the same reason.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, &data) != ERROR_SUCCESS) return;
    for (const char* name : kValueNames) RegDeleteValueA(data, name);
    RegCloseKey(data);
  }
  // The size picks the registry type as well as the length: 4 gives REG_DWORD, other sizes
  // REG_BINARY. The bytes come from the low end of value, so 512 in two bytes is stored as 00 02.
  // A size above 4 would read past value.
  bool Set(const char* name, std::uint32_t value, DWORD size) const {
    return SetPrinterDataA(printer, const_cast<char*>(name), size == 4 ? REG_DWORD : REG_BINARY,
                           reinterpret_cast<BYTE*>(&value), size) == ERROR_SUCCESS;
  }

 private:
  HANDLE printer = nullptr;
};

struct Value {
  const char* name;
  std::uint32_t number;
  DWORD size;  // bytes stored
};

// Each case stores its values, sends one request with the printer's handle, and compares the pairs
// in order. The tray comes before the duplex unit here, the other way round from the pairs the
// option library yields.
TEST(SpoolerSource, PairsFromTheRealPrinterData) {
  struct Case {
    const char* name;
    std::vector<Value> values;
    Pairs pairs;
  };
  const Pairs fitted = {{"QDPaperTrayConfiguration", "1TrayModule"},
                        {"QDDuplexOption", "True"},
                        {"InstalledMemory", "512Meg"},
                        {"QDHardDisk", "True"}};
  // A missing or wrongly sized value among the first four ends the list: duplex in four bytes
  // leaves the tray pair alone, though memory and hard disk are stored properly. The RAM disk is
  // different: missing or in four bytes, it counts as absent, and the hard disk pair is still
  // written, from LM_HardDisk alone. A memory of 0x80000000 becomes 256Meg, while 1280 is kept.
  const Case cases[] = {
      {"every value",
       {{"LM_InputTray", 3, 4},
        {"LM_DuplexModule", 1, 2},
        {"LM_MemorySizeInMByte", 512, 4},
        {"LM_HardDisk", 0, 2},
        {"LM_RamDisk", 1, 2}},
       fitted},
      {"duplex stored in four bytes",
       {{"LM_InputTray", 3, 4}, {"LM_DuplexModule", 1, 4}, {"LM_MemorySizeInMByte", 512, 4}, {"LM_HardDisk", 1, 2}},
       {fitted[0]}},
      {"no RAM disk value",
       {{"LM_InputTray", 2, 4}, {"LM_DuplexModule", 0, 2}, {"LM_MemorySizeInMByte", 1280, 4}, {"LM_HardDisk", 0, 2}},
       {{"QDPaperTrayConfiguration", "None"},
        {"QDDuplexOption", "False"},
        {"InstalledMemory", "1280Meg"},
        {"QDHardDisk", "False"}}},
      {"RAM disk stored in four bytes",
       {{"LM_InputTray", 3, 4},
        {"LM_DuplexModule", 1, 2},
        {"LM_MemorySizeInMByte", 512, 4},
        {"LM_HardDisk", 0, 2},
        {"LM_RamDisk", 1, 4}},
       {fitted[0], fitted[1], fitted[2], {"QDHardDisk", "False"}}},
      {"a hard disk, memory out of range",
       {{"LM_InputTray", 3, 4},
        {"LM_DuplexModule", 2, 2},
        {"LM_MemorySizeInMByte", 0x80000000u, 4},
        {"LM_HardDisk", 1, 2},
        {"LM_RamDisk", 0, 2}},
       {fitted[0], fitted[1], {"InstalledMemory", "256Meg"}, fitted[3]}},
      // Wine answers a missing value with the buffer's size as the needed size.
      {"no values at all", {}, {}},
      {"memory stored in two bytes",
       {{"LM_InputTray", 3, 4}, {"LM_DuplexModule", 1, 2}, {"LM_MemorySizeInMByte", 512, 2}},
       {fitted[0], fitted[1]}},
  };
  const WinePrinter printer;
  ASSERT_NE(printer.handle(), nullptr) << "no Wine printer (error " << GetLastError() << ")";
  // The address and HardDisk lines are bait: if the module asked the library for them despite the
  // printer handle, the address bytes or the load count would show it.
  const DescriptionFile description(
      "_KTZADC_CommunityName = public\n_KTZADC_SNMPVersion = 2\n"
      "_KTZADC_NetworkAddress = 192.0.2.99\nHardDisk = true\n");
  const std::string library = StandInLibraryPath();
  FreshModule module;
  ASSERT_TRUE(module.Loaded());
  for (const Case& c : cases) {
    // Set replaces just the values a case names, so without this the RAM disk of the first case
    // would still be there for "no RAM disk value".
    printer.RemoveAllValues();
    for (const Value& v : c.values) ASSERT_TRUE(printer.Set(v.name, v.number, v.size)) << c.name << ": " << v.name;

    AutoConfigRequest request = {};
    request.size = sizeof request;
    request.libraryPath = library.c_str();
    request.hostContext = description.Context();
    HostRecord record(printer.handle());
    // Reset right before the call, so that the counts cover this one request.
    ResetStandInCounts();
    module.Call(OUPM_REQ_AUTO_CONFIGURE, k7720DN, &request, record.result());

    const AutoConfigResult* r = record.result();
    Pairs pairs;
    // The bound of 4 keeps a wrong pairCount from sending the loop beyond the fourth pair.
    for (int i = 0; i < r->pairCount && i < 4; ++i) pairs.emplace_back(record.pairs[i].keyword, record.pairs[i].option);
    EXPECT_EQ(pairs, c.pairs) << c.name;
    // Offsets 16 to 58 are the 42 bytes of the network address: 41 characters and the terminator.
    EXPECT_FALSE(record.Changed(16, 58)) << c.name << ": the network address is the host's";
    EXPECT_FALSE(record.Changed(96, 104)) << c.name << ": the printer handle is the host's";
    EXPECT_STREQ(r->communityName, "public") << c.name;
    EXPECT_EQ(r->snmpVersion, 2) << c.name;
    const StandInCounts counts = ReadStandInCounts();
    EXPECT_EQ(counts.loads, 2) << c.name << ": community name and version only";
    EXPECT_EQ(counts.frees, 2) << c.name;
    EXPECT_TRUE(record.GuardsIntact()) << c.name;
  }
  // The printer outlives the program, so its values are cleared for whoever opens it next.
  printer.RemoveAllValues();
}

}  // namespace
}  // namespace dezariz::test
