// Stand-ins for platform/loader_calls.h.
