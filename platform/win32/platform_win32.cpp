// Forwarders to Windows for the calls of platform/platform.h.
