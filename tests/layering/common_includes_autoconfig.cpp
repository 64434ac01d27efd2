// Must not compile: src/common/ sits below autoconfig/.
#include "autoconfig/host_records.h"
