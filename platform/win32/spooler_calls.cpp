// Windows forwarders for platform/spooler_calls.h.
