// Must not compile: common/ sits below plugin/.
#include "plugin/model_catalogue.h"
