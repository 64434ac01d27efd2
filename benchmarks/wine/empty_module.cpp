// A DLL with nothing in it but an entry point: the baseline for the cost of
// loading and unloading the real module.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
