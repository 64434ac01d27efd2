// Calls of the loader area (see platform/platform.h).
#pragma once
