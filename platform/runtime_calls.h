// Calls of the runtime area (see platform/platform.h).
#pragma once
