// Loading and unloading the real module beside two floors linked and split
// like it: an empty DLL, and one that holds the module's resources and runs
// its attach and detach (two registry reads, a heap) and nothing else. Three
// settings of the host: one that holds none of the spooler (the first
// figures, taken before anything loads it), one that does, and one of a
// real installation, where the settings key exists. Then what the loaded
// images cost the process: their committed and writable bytes, and the
// handles a load leaves behind.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "benchmarks/wine/timing.h"

namespace {

// The settings key the module reads (its string 1), below HKEY_LOCAL_MACHINE.
const wchar_t kSettingsKey[] = L"Software\\Tarvel\\Veltra 7720\\PostScript Printer Driver\\";

// What a host may hold without harm: a writable page for the image's data,
// its import table and the runtime's; the figure the module is held to.
constexpr SIZE_T kWritableFloor = 32 * 1024;

std::wstring Beside(const wchar_t* file) {
  wchar_t self[MAX_PATH];
  std::wstring path(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
  return path.substr(0, path.find_last_of(L'\\') + 1) + file;
}

HMODULE LoadOrDie(const std::wstring& path) {
  HMODULE m = LoadLibraryW(path.c_str());
  if (m == nullptr) {
    std::fprintf(stderr, "cannot load %ls (error %lu)\n", path.c_str(), GetLastError());
    ExitProcess(1);
  }
  return m;
}

void LoadUnload(const std::wstring& path) { FreeLibrary(LoadOrDie(path)); }

struct Dll {
  const char* label;
  std::wstring path;
};

// The module's load + unload in paired rounds beside each floor: the empty
// DLL (shown) and the attach alone (the goal: within 5 %).
void ReportLoads(const char* setting, const std::vector<Dll>& dlls, int rounds) {
  const Dll& empty = dlls[0];
  const Dll& attachOnly = dlls[1];
  const Dll& module = dlls[2];
  std::printf("-- %s (floors: %s, %s)\n", setting, empty.label, attachOnly.label);
  const bench::Spread toEmpty = bench::PairedRatio(
      rounds, 1, [&] { LoadUnload(module.path); }, [&] { LoadUnload(empty.path); });
  std::printf("%-46s %9.1f us %9.1f us  ratio %5.2f [%5.2f .. %5.2f] to the empty DLL\n", "load + unload",
              toEmpty.figure * 1e6, toEmpty.floor * 1e6, toEmpty.median, toEmpty.min, toEmpty.max);
  const bench::Spread toAttach = bench::PairedRatio(
      rounds, 1, [&] { LoadUnload(module.path); }, [&] { LoadUnload(attachOnly.path); });
  char figure[96];
  std::snprintf(figure, sizeof figure, "load + unload, %s, to the attach alone", setting);
  bench::Goal(figure, "us", 1e6, toAttach, "<=", 1.05);
}

// Handles open in the process, found by probing: Wine's GetProcessHandleCount
// answers 0.
int OpenHandles() {
  int count = 0;
  DWORD flags;
  for (std::uintptr_t h = 4; h < 0x10000; h += 4)
    if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags)) ++count;
  return count;
}

bool SpoolerHeld() { return GetModuleHandleW(L"winspool.drv") != nullptr; }

struct ImageBytes {
  SIZE_T committed = 0;
  SIZE_T writable = 0;
};

// The loaded image's pages as the memory manager sees them, region by region.
ImageBytes MeasureImage(HMODULE module) {
  ImageBytes bytes;
  const auto* base = reinterpret_cast<const BYTE*>(module);
  MEMORY_BASIC_INFORMATION region;
  for (const BYTE* at = base;
       VirtualQuery(at, &region, sizeof region) == sizeof region && region.AllocationBase == base;
       at = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize) {
    if (region.State != MEM_COMMIT) continue;
    bytes.committed += region.RegionSize;
    constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (region.Protect & kWritable) bytes.writable += region.RegionSize;
  }
  return bytes;
}

// Makes the settings key with both values at their defaults, as an
// installation leaves it, and removes again exactly the keys it made.
class SettingsKey {
 public:
  SettingsKey() {
    std::wstring path;
    for (std::wstring rest = kSettingsKey; !rest.empty();) {
      const std::size_t cut = rest.find(L'\\');
      path += rest.substr(0, cut);
      rest = cut == std::wstring::npos ? L"" : rest.substr(cut + 1);
      HKEY key = nullptr;
      DWORD disposition = 0;
      if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          &disposition) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot create HKLM\\%ls\n", path.c_str());
        return;
      }
      if (disposition == REG_CREATED_NEW_KEY) madeKeys.push_back(path);
      if (rest.empty()) {
        const DWORD zero = 0;
        for (const wchar_t* value : {L"DebugLevel", L"MaxHeapSize"})
          RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
        opened = true;
      }
      RegCloseKey(key);
      path += L'\\';
    }
  }
  ~SettingsKey() {
    for (auto made = madeKeys.rbegin(); made != madeKeys.rend(); ++made)
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, made->c_str());
  }
  bool ok() const { return opened; }
  bool existed() const { return madeKeys.empty(); }

 private:
  std::vector<std::wstring> madeKeys;
  bool opened = false;
};

}  // namespace

int main(int argc, char** argv) {
  // load_benchmark [ROUNDS [MODULE]]: MODULE is a Windows path, by default dezariz.dll beside this program.
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 301;
  const std::wstring module = argc > 2 ? std::wstring(argv[2], argv[2] + std::strlen(argv[2])) : Beside(L"dezariz.dll");
  // A host holds the system DLLs every module uses before it loads this one.
  for (const wchar_t* system : {L"advapi32.dll", L"user32.dll"}) {
    if (LoadLibraryW(system) == nullptr) {
      std::fprintf(stderr, "cannot load %ls\n", system);
      return 1;
    }
  }
  const std::vector<Dll> dlls = {{"empty_module.dll (same link flags)", Beside(L"empty_module.dll")},
                                 {"attach_only_module.dll", Beside(L"attach_only_module.dll")},
                                 {"dezariz.dll", module}};
  if (SpoolerHeld()) std::printf("note: winspool.drv was held before the first figures\n");

  // First, before anything of this process loads the spooler.
  ReportLoads("spooler not held", dlls, rounds);
  const int handlesBefore = OpenHandles();
  constexpr int kHandleLoads = 50;
  for (int i = 0; i < kHandleLoads; ++i) FreeLibrary(LoadOrDie(dlls.back().path));
  std::printf("handles left by %d loads of dezariz.dll: %d (floor 0); winspool.drv held afterwards: %s\n", kHandleLoads,
              OpenHandles() - handlesBefore, SpoolerHeld() ? "yes" : "no");

  if (LoadLibraryW(L"winspool.drv") == nullptr) {
    std::fprintf(stderr, "cannot load winspool.drv\n");
    return 1;
  }
  ReportLoads("spooler held", dlls, rounds);

  {
    const SettingsKey key;
    if (!key.ok()) return 1;
    if (key.existed()) std::printf("note: the settings key was there already\n");
    ReportLoads("spooler held, settings key present", dlls, rounds);
  }

  std::printf("-- the loaded image (committed and writable bytes, from VirtualQuery)\n");
  ImageBytes floor;
  for (const Dll& dll : dlls) {
    HMODULE m = LoadOrDie(dll.path);
    const ImageBytes bytes = MeasureImage(m);
    FreeLibrary(m);
    if (&dll == &dlls.front()) floor = bytes;
    std::printf("%-40s committed %8zu bytes (empty DLL %zu), writable %6zu bytes (floor %zu, empty DLL %zu)\n",
                dll.label, static_cast<std::size_t>(bytes.committed), static_cast<std::size_t>(floor.committed),
                static_cast<std::size_t>(bytes.writable), static_cast<std::size_t>(kWritableFloor),
                static_cast<std::size_t>(floor.writable));
  }
  return 0;
}
