// Must not compile: the seam sits below every layer.
#include "src/common/module_state.h"
