/* The public header as an integrator's C99 program sees it. */
#include "dezariz/oupm.h"

uint32_t IsAutoConfigurationSupported(OupmFunctionPtr entry);

uint32_t IsAutoConfigurationSupported(OupmFunctionPtr entry) {
  uint32_t answer = 0;
  OupmAutoConfigResult result = {0};
  (void)result;
  entry(OUPM_REQ_IS_SUPPORTED, OUPM_MODEL_VELTRA_7720DN, OUPM_REQ_AUTO_CONFIGURE, &answer);
  return answer;
}
