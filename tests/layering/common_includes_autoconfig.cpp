// Must not compile: common/ sits below autoconfig/.
#include "autoconfig/host_records.h"
