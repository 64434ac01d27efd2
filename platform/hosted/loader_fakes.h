// Switches and fake libraries of the hosted loader stand-in, for tests. The
// stand-in kernel module answers GetModuleHandleA("KERNEL32") and yields fake
// LoadLibraryExA, FreeLibrary and GetProcAddress entries; the libraries they
// load are the ones a test supplied, each with its own export table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/loader_calls.h"

namespace dezariz::platform::hosted {

struct FakeExport {
  std::string name;
  ExportAddress address;
};

template <typename Function>
ExportAddress AsExport(Function* function) {
  return reinterpret_cast<ExportAddress>(function);
}

struct LoaderState {
  // Switches: each one makes that part of the kernel module go missing.
  bool kernelMissing = false;
  bool loadLibraryExMissing = false;
  bool freeLibraryMissing = false;
  bool getProcAddressMissing = false;
  // Called by each LoadLibraryExA before it looks for the path, without the stand-in's lock.
  void (*beforeLoad)(const char* path) = nullptr;

  // What the stand-in saw.
  int moduleHandleCalls = 0;
  std::string lastModuleName;
  int loads = 0;        // loads that gave a handle
  int failedLoads = 0;  // loads of a path no fake library has
  int frees = 0;
  int unbalancedFrees = 0;  // frees of a handle with no outstanding load
  std::uint32_t lastLoadFlags = 0;
  const void* lastLoadFile = nullptr;
  std::string lastLoadPath;
};

LoaderState& Loader();

// Forgets every fake library and restores the switches and counters.
void ResetLoader();

// Makes `path` loadable (matched exactly) with these exports.
void AddFakeLibrary(const std::string& path, std::vector<FakeExport> exports);

// Loads of `path` not yet freed.
int OutstandingLoads(const std::string& path);

}  // namespace dezariz::platform::hosted
