// The public header as an integrator's C++17 program sees it.
#include "dezariz/oupm.h"

uint32_t IsAutoConfigurationSupported(OupmFunctionPtr entry);

uint32_t IsAutoConfigurationSupported(OupmFunctionPtr entry) {
  uint32_t answer = 0;
  OupmOptionLibraryInfo info{};
  info.size = sizeof info;
  entry(OUPM_REQ_IS_SUPPORTED, OUPM_MODEL_VELTRA_7720N, OUPM_REQ_OPTION_LIBRARY_INFO, &answer);
  return answer;
}
