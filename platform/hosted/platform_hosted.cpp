// Stand-ins for the calls of platform/platform.h.
