#!/usr/bin/env bash
# Fails when an object file of the lists or the picture requests refers to an
# allocator: they work in their own storage and the host's buffers only.
# Usage: check_no_allocation.sh NM 'OBJECT;OBJECT...'
set -u
nm=$1; shift
allocators='^(malloc|calloc|realloc|free|strdup|strndup|_Znwm.*|_Znam.*|_ZdlPv.*|_ZdaPv.*|HeapAlloc|HeapReAlloc|LocalAlloc|GlobalAlloc|VirtualAlloc|__imp_.*Alloc)$'
fail=0
# ctest hands a generator's list over as one argument separated by ';'.
IFS=';' read -r -a objects <<<"$1"
[ ${#objects[@]} -gt 0 ] || { echo "FAIL: no object files given"; exit 1; }
for object in "${objects[@]}"; do
  [ -f "$object" ] || { echo "FAIL: no object file '$object'"; fail=1; continue; }
  found=$("$nm" -u "$object" | awk '{print $NF}' | grep -E "$allocators")
  if [ -n "$found" ]; then
    echo "FAIL: $(basename "$object") refers to: $(tr '\n' ' ' <<<"$found")"
    fail=1
  else
    echo "ok: $(basename "$object")"
  fi
done
exit $fail
