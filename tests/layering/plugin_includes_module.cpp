// Must not compile: module/ sits on top.
#include "module/request_routes.h"
