// Stand-ins for platform/spooler_calls.h.
