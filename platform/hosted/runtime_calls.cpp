// Stand-ins for platform/runtime_calls.h.
