/* The run-time way: LoadLibrary, GetProcAddress, one request, the versions. */
#include <windows.h>
#include <dezariz/oupm.h>
#include <stdio.h>

int main(void) {
  HMODULE module = LoadLibraryA(OUPM_MODULE_NAME);
  /* A failed load skips GetProcAddress, so a missing module and a missing export both end in the
     return of 1 below. */
  OupmFunctionPtr oupm = module ? OUPM_FUNCTION_FROM_PROC(GetProcAddress(module, OUPM_EXPORT_NAME)) : NULL;
  uint16_t model = 0;
  if (!oupm) return 1;
  oupm(OUPM_REQ_MODEL_BY_NAME, 0, (intptr_t) "Veltra 7720N", &model);
  printf("loaded: model %u, header %s (%d.%d.%d), package %s\n", model, DEZARIZ_VERSION_STRING, DEZARIZ_VERSION_MAJOR,
         DEZARIZ_VERSION_MINOR, DEZARIZ_VERSION_PATCH, PACKAGE_VERSION);
  /* The entry pointer is dead after this call; a failed unload also fails the program. */
  return FreeLibrary(module) ? 0 : 1;
}
