// Must not compile: the seam sits below every layer.
#include "common/module_state.h"
