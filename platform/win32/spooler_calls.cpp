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

namespace dezariz::platform {
namespace {

using GetPrinterDataAEntry = DWORD(WINAPI*)(HANDLE printer, LPSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                                            LPDWORD needed);

// Null until the first read that finds the spooler; then set for the rest of
// the load. Threads that race on the first read each load the DLL, one keeps
// its reference and the others give theirs back.
constinit std::atomic<HMODULE> spooler{nullptr};
constinit std::atomic<GetPrinterDataAEntry> getPrinterData{nullptr};

GetPrinterDataAEntry SpoolerEntry() {
  if (GetPrinterDataAEntry entry = getPrinterData.load(std::memory_order_acquire)) return entry;
  HMODULE module = spooler.load(std::memory_order_acquire);
  if (module == nullptr) {
    // From the system folder only: never a winspool.drv planted beside the host.
    HMODULE loaded = LoadLibraryExW(L"winspool.drv", /*hFile=*/nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (loaded == nullptr) return nullptr;
    if (spooler.compare_exchange_strong(module, loaded, std::memory_order_acq_rel))
      module = loaded;
    else
      FreeLibrary(loaded);  // another thread's load won; `module` now holds it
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

void ReleaseSpooler(bool processExiting) {
  getPrinterData.store(nullptr, std::memory_order_release);
  HMODULE module = spooler.exchange(nullptr, std::memory_order_acq_rel);
  // At process exit the spooler may already be detached, and the process
  // takes every load with it.
  if (module != nullptr && !processExiting) FreeLibrary(module);
}

}  // namespace dezariz::platform
