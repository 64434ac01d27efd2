// Windows forwarders for platform/loader_calls.h.
