// Windows forwarders for platform/runtime_calls.h.
