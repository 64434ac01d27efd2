// Must not compile: plugin/ and autoconfig/ are siblings.
#include "autoconfig/auto_config_requests.h"
