// The loader's entry point. The lifecycle behind it is not built yet.
#include <cstdint>

// The reason is a 32-bit value (a DWORD), whatever older samples typed it as.
extern "C" int DllMain(void* moduleHandle, std::uint32_t reason, void* reserved) { return 1; }
