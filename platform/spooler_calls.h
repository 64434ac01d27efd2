// Calls of the spooler area (see platform/platform.h).
#pragma once
