// A DLL that asks request 1003 from its own process attach, while its thread
// holds the loader's lock, as a host's plug-in may. It signals the event named
// by ATTACH_ASKER_ENTERED when its attach starts, waits ATTACH_ASKER_WAIT_MS,
// then asks the loaded dezariz.dll with the library ATTACH_ASKER_LIBRARY and
// the printer description ATTACH_ASKER_DESCRIPTION, and leaves the pair count
// it got in ATTACH_ASKER_PAIRS.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dezariz/oupm.h"

namespace {

std::string Environment(const char* name) {
  char text[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA(name, text, sizeof text);
  return n > 0 && n < sizeof text ? std::string(text, n) : std::string();
}

void AskFromTheAttach() {
  if (HANDLE entered = OpenEventA(EVENT_MODIFY_STATE, FALSE, Environment("ATTACH_ASKER_ENTERED").c_str())) {
    SetEvent(entered);
    CloseHandle(entered);
  }
  Sleep(static_cast<DWORD>(std::atoi(Environment("ATTACH_ASKER_WAIT_MS").c_str())));
  HMODULE module = GetModuleHandleA(OUPM_MODULE_NAME);
  OupmFunctionPtr oupm = module ? OUPM_FUNCTION_FROM_PROC(GetProcAddress(module, OUPM_EXPORT_NAME)) : nullptr;
  if (oupm == nullptr) return;
  const std::string library = Environment("ATTACH_ASKER_LIBRARY");
  const std::string description = Environment("ATTACH_ASKER_DESCRIPTION");
  OupmAutoConfigRequest request = {};
  request.size = sizeof request;
  request.libraryPath = library.c_str();
  request.hostContext = const_cast<char*>(description.c_str());
  OupmOptionPair pairs[OUPM_MAX_OPTION_PAIRS] = {};
  OupmAutoConfigResult result = {};
  result.pairs = pairs;
  oupm(OUPM_REQ_AUTO_CONFIGURE, OUPM_MODEL_VELTRA_7720DN, reinterpret_cast<std::intptr_t>(&request), &result);
  SetEnvironmentVariableA("ATTACH_ASKER_PAIRS", std::to_string(result.pairCount).c_str());
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) AskFromTheAttach();
  return TRUE;
}
