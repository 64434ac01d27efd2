// Stand-ins for platform/loader_calls.h; see platform/hosted/loader_fakes.h.
#include "platform/loader_calls.h"

#include <strings.h>

#include <memory>
#include <mutex>

#include "platform/hosted/loader_fakes.h"
#include "platform/hosted/stand_in_scope.h"

namespace dezariz::platform {
namespace {

// Plays the Windows loader out of one process-wide record. A caller gets the kernel handle from
// GetModuleHandleA, asks GetProcAddress for the load and free entries on it, and then loads
// registered libraries by path, each load adding a reference that a free takes away. The calls
// that look up, load and free hold the record's mutex while they touch it. ResetLoader,
// AddFakeLibrary and the reference from Loader() take no lock, so use them while no other thread
// is loading or freeing.
struct FakeLibrary {
  std::string path;
  std::vector<hosted::FakeExport> exports;
  int references = 0;
};

struct LoaderStandIn {
  // Queries load and free from several threads at once, as the real loader allows.
  std::recursive_mutex mutex;
  hosted::LoaderState state;
  // Owned through pointers so that a library's address, and with it the handle, stays the same
  // when the vector grows.
  std::vector<std::unique_ptr<FakeLibrary>> libraries;  // a handle is a FakeLibrary*
  char kernel = 0;                                      // its address is the kernel's handle
};

LoaderStandIn& StandIn() {
  static LoaderStandIn standIn;
  return standIn;
}

LibraryHandle KernelHandle() { return reinterpret_cast<LibraryHandle>(&StandIn().kernel); }

// Compares addresses without dereferencing the handle, so an unknown one gives null. A registered
// library is found even with no references, which is why FakeFreeLibrary checks the count as well.
FakeLibrary* FindLoaded(LibraryHandle handle) {
  for (const auto& library : StandIn().libraries)
    if (reinterpret_cast<LibraryHandle>(library.get()) == handle) return library.get();
  return nullptr;
}

LibraryHandle FakeLoadLibraryExA(const char* path, void* file, std::uint32_t flags) {
  hosted::StandInScope scope;
  // The hook runs for a null path too and receives the pointer as it came.
  if (auto hook = StandIn().state.beforeLoad) hook(path);
  const std::lock_guard<std::recursive_mutex> hold(StandIn().mutex);
  hosted::LoaderState& state = StandIn().state;
  state.lastLoadPath = path != nullptr ? path : "";
  state.lastLoadFile = file;
  state.lastLoadFlags = flags;
  for (const auto& library : StandIn().libraries) {
    // A null or empty path fails before any comparison. If a path was registered twice, the first
    // entry takes every load.
    if (path != nullptr && *path != '\0' && library->path == path) {
      ++library->references;
      ++state.loads;
      return reinterpret_cast<LibraryHandle>(library.get());
    }
  }
  ++state.failedLoads;
  return nullptr;
}

std::int32_t FakeFreeLibrary(LibraryHandle handle) {
  hosted::StandInScope scope;
  const std::lock_guard<std::recursive_mutex> hold(StandIn().mutex);
  hosted::LoaderState& state = StandIn().state;
  FakeLibrary* library = FindLoaded(handle);
  // Keeps the count from dropping below zero: after one load, two frees leave frees at 1 and
  // unbalancedFrees at 1.
  if (library == nullptr || library->references == 0) {
    ++state.unbalancedFrees;
    return 0;
  }
  --library->references;
  ++state.frees;
  return 1;
}

}  // namespace

LibraryHandle GetModuleHandleA(const char* moduleName) {
  hosted::StandInScope scope;
  const std::lock_guard<std::recursive_mutex> hold(StandIn().mutex);
  hosted::LoaderState& state = StandIn().state;
  ++state.moduleHandleCalls;
  state.lastModuleName = moduleName != nullptr ? moduleName : "";
  // Module names match without regard to case, as Windows matches them.
  if (state.kernelMissing || moduleName == nullptr || strcasecmp(moduleName, "KERNEL32") != 0) return nullptr;
  return KernelHandle();
}

ExportAddress GetProcAddress(LibraryHandle library, const char* exportName) {
  hosted::StandInScope scope;
  if (exportName == nullptr) return nullptr;
  const std::string name = exportName;
  const std::lock_guard<std::recursive_mutex> hold(StandIn().mutex);
  // The kernel handle is no FakeLibrary, so it must be answered before FindLoaded. Export names
  // match by exact case, unlike module names.
  if (library == KernelHandle()) {
    const hosted::LoaderState& state = StandIn().state;
    if (name == "LoadLibraryExA" && !state.loadLibraryExMissing) return hosted::AsExport(&FakeLoadLibraryExA);
    if (name == "FreeLibrary" && !state.freeLibraryMissing) return hosted::AsExport(&FakeFreeLibrary);
    // Hands out this very function, so lookups through the obtained pointer behave like direct
    // calls.
    if (name == "GetProcAddress" && !state.getProcAddressMissing) return hosted::AsExport(&platform::GetProcAddress);
    return nullptr;
  }
  if (FakeLibrary* fake = FindLoaded(library))
    for (const hosted::FakeExport& e : fake->exports)
      if (e.name == name) return e.address;
  return nullptr;
}

namespace hosted {

LoaderState& Loader() { return StandIn().state; }

void ResetLoader() {
  // Assigning a fresh state also clears the hook and the last-seen values; clearing the libraries
  // ends the life of every library handle given out so far.
  StandIn().state = LoaderState{};
  StandIn().libraries.clear();
}

void AddFakeLibrary(const std::string& path, std::vector<FakeExport> exports) {
  StandIn().libraries.push_back(std::make_unique<FakeLibrary>(FakeLibrary{path, std::move(exports), 0}));
}

int OutstandingLoads(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> hold(StandIn().mutex);
  int outstanding = 0;
  for (const auto& library : StandIn().libraries)
    if (library->path == path) outstanding += library->references;
  return outstanding;
}

}  // namespace hosted
}  // namespace dezariz::platform
