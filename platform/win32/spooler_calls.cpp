// Windows forwarders for platform/spooler_calls.h.
#include "platform/spooler_calls.h"

#include <windows.h>
#include <winspool.h>

namespace dezariz::platform {

std::uint32_t GetPrinterDataA(PrinterHandle printer, const char* valueName, std::uint32_t* type, void* data,
                              std::uint32_t size, std::uint32_t* needed) {
  DWORD valueType = 0;
  DWORD neededSize = *needed;
  // The name is only read; the header just lacks the const.
  const DWORD result = ::GetPrinterDataA(static_cast<HANDLE>(printer), const_cast<LPSTR>(valueName), &valueType,
                                         static_cast<LPBYTE>(data), size, &neededSize);
  *type = valueType;
  *needed = neededSize;
  return result;
}

}  // namespace dezariz::platform
