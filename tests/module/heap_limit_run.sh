#!/usr/bin/env bash
# Runs a Windows test program under Wine with an address-space limit (KiB).
# A fresh Wine process needs about 1.8 GB, so 4000000 leaves room for normal
# work while a heap whose maximum is 3 GB or more cannot be reserved.
set -u
limit=$1 wine_exec=$2
shift 2
ulimit -v "$limit" || exit 1
exec "$wine_exec" "$@"
