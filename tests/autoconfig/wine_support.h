// For the suites that run under Wine against the real DLL and the stand-in
// option library: a module loaded afresh per test (its latched library path
// starts empty again), the stand-in's load counts, and description files.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "autoconfig/host_records.h"
#include "client/loaded_module.h"
#include "tests/support/module_under_test.h"

namespace dezariz::test {

// A printer with the tray module, the duplex unit and a RAM disk fitted.
inline constexpr char kFitted[] =
    "_KTZADC_NetworkAddress = 192.0.2.41\n"
    "_KTZADC_CommunityName = public\n"
    "_KTZADC_SNMPVersion = 2\n"
    "DuplexModule = true\n"
    "NumberOfInputTray = 3\n"
    "MemorySizeInMByte = 512\n"
    "HardDisk = false\n"
    "RamDisk = true\n";

// bin\dezariz.dll, loaded by this object alone and unloaded again when it goes.
class FreshModule {
 public:
  FreshModule();
  ~FreshModule();
  FreshModule(const FreshModule&) = delete;
  FreshModule& operator=(const FreshModule&) = delete;

  bool Loaded() const { return module.loaded(); }
  std::intptr_t Call(std::int32_t request, std::uint32_t model, const void* in, void* out) const;

 private:
  client::LoadedModule module;
};

// The folder of the running test program, with its trailing backslash.
std::string ProgramFolder();
std::string StandInLibraryPath();        // bin\qdpscssx.dll
std::string StandInWithoutStringPath();  // bin\option-library-no-string\qdpscssx.dll

// The stand-in counts its loads and unloads in this process's environment.
struct StandInCounts {
  int loads = 0;
  int frees = 0;
};
void ResetStandInCounts();
StandInCounts ReadStandInCounts();

// A printer description in the temporary folder, removed again when it goes.
class DescriptionFile {
 public:
  explicit DescriptionFile(const std::string& text);
  ~DescriptionFile();
  DescriptionFile(const DescriptionFile&) = delete;
  DescriptionFile& operator=(const DescriptionFile&) = delete;
  // The host context: the stand-in reads the file that it names.
  void* Context() const { return const_cast<char*>(path.c_str()); }

 private:
  std::string path;
};

// A host result record with its pairs, guard bytes around it, and a copy of
// what the host wrote so that every change by the module shows.
struct HostRecord {
  static constexpr std::uint8_t kHostByte = 0x5A;
  alignas(16) std::uint8_t bytes[16 + sizeof(AutoConfigResult) + 16];
  std::uint8_t host[sizeof bytes];
  OptionPair pairs[4] = {};

  explicit HostRecord(void* printer = nullptr);
  AutoConfigResult* result() { return reinterpret_cast<AutoConfigResult*>(bytes + 16); }
  bool Changed(std::size_t from, std::size_t to) const;  // any byte of [from, to) changed
  bool GuardsIntact() const;
};

}  // namespace dezariz::test
