// Must not compile: src/common/ sits below plugin/.
#include "plugin/model_catalogue.h"
