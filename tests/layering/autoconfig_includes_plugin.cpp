// Must not compile: autoconfig/ and plugin/ are siblings.
#include "plugin/model_catalogue.h"
