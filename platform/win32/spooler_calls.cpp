// Windows forwarders for platform/spooler_calls.h.
//
// The spooler DLL is loaded at the first printer-data read, not imported: a
// static import made every load of this module load winspool.drv too (about
// 11 ms in a host that does not hold it, and under Wine one spooler mutex
// handle left open per load), for one call that only the spooler option
// source makes.
#include "platform/spooler_calls.h"

#include <windows.h>

#include <atomic>
#include <cstddef>

namespace dezariz::platform {
namespace {

using GetPrinterDataAEntry = DWORD(WINAPI*)(HANDLE printer, LPSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                                            LPDWORD needed);

// Null until the first read that finds the spooler; then set for the rest of
// the load. Once loaded, the spooler stays for the life of the process: it is
// never given back from DllMain, where the loader forbids freeing a library.
constinit std::atomic<HMODULE> spooler{nullptr};
constinit std::atomic<GetPrinterDataAEntry> getPrinterData{nullptr};

// The spooler by its full path in the system folder, never a winspool.drv
// planted beside the host. A full path needs no search flags, which plain
// Windows 7 lacks; the altered search path takes the DLL's own dependencies
// from the system folder too.
HMODULE LoadSpoolerFromSystemFolder() {
  constexpr wchar_t kName[] = L"\\winspool.drv";
  wchar_t path[MAX_PATH];
  const UINT folderLength = GetSystemDirectoryW(path, MAX_PATH);
  if (folderLength == 0 || folderLength + sizeof kName / sizeof kName[0] > MAX_PATH) return nullptr;
  for (std::size_t i = 0; i < sizeof kName / sizeof kName[0]; ++i) path[folderLength + i] = kName[i];
  HMODULE loaded = LoadLibraryExW(path, /*hFile=*/nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (loaded == nullptr) return nullptr;
  // Pinned: a reload of this module, or a host's unbalanced FreeLibrary,
  // cannot unmap it while an entry taken from it may still be called.
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, path, &pinned);
  return loaded;
}

GetPrinterDataAEntry SpoolerEntry() {
  if (GetPrinterDataAEntry entry = getPrinterData.load(std::memory_order_acquire)) return entry;
  HMODULE module = spooler.load(std::memory_order_acquire);
  if (module == nullptr) {
    HMODULE loaded = LoadSpoolerFromSystemFolder();
    if (loaded == nullptr) return nullptr;
    // Racing first reads each hold the one (pinned) module: whichever
    // handle is kept, the others name the same image.
    if (spooler.compare_exchange_strong(module, loaded, std::memory_order_acq_rel)) module = loaded;
  }
  // The cast is how GetProcAddress's result is typed everywhere: through the
  // one function type that every other converts to without a warning.
  const auto entry =
      reinterpret_cast<GetPrinterDataAEntry>(reinterpret_cast<void (*)()>(GetProcAddress(module, "GetPrinterDataA")));
  if (entry != nullptr) getPrinterData.store(entry, std::memory_order_release);
  return entry;
}

}  // namespace

std::uint32_t GetPrinterDataA(PrinterHandle printer, const char* valueName, std::uint32_t* type, void* data,
                              std::uint32_t size, std::uint32_t* needed) {
  const GetPrinterDataAEntry entry = SpoolerEntry();
  // Without the spooler no value can be read: the caller sees a missing one.
  if (entry == nullptr) return ERROR_MOD_NOT_FOUND;
  DWORD valueType = 0;
  DWORD neededSize = *needed;
  // The name is only read; the entry's type just lacks the const.
  const DWORD result = entry(static_cast<HANDLE>(printer), const_cast<LPSTR>(valueName), &valueType,
                             static_cast<LPBYTE>(data), size, &neededSize);
  *type = valueType;
  *needed = neededSize;
  return result;
}

}  // namespace dezariz::platform
