#!/usr/bin/env bash
# Runs every host command against the built module: answers that read right,
# JSON that parses, and one clear line with a non-zero exit for bad input.
set -u
wine_exec=$1 host=$2
fail=0
bad() { echo "FAIL: $*"; fail=1; }
run() { "$wine_exec" "$host" "$@" 2>/tmp/host-check-err.$$; }

expect() {  # expect EXIT PATTERN ARGS...
  local want=$1 pattern=$2; shift 2
  local out; out=$(run "$@"); local got=$?
  [ "$got" = "$want" ] || bad "'$*' exited $got, expected $want"
  grep -qE -- "$pattern" <<<"$out$(cat /tmp/host-check-err.$$)" || bad "'$*' printed nothing matching /$pattern/"
}
json() {  # json ARGS...: the output parses as JSON
  local out; out=$(run --json "$@") || bad "'--json $*' failed"
  python3 -c 'import json,sys; json.loads(sys.stdin.read())' <<<"$out" 2>/dev/null || bad "'--json $*' is not JSON: $out"
}

expect 0 "models" --help
expect 0 "feature mask \(1001\) +0x08292E7C +0x08292E7C +0" models
expect 0 "answer +8741" query 1 --in "Veltra 7720N"
expect 0 '"QDHardDisk"' query 400 --model 8741
expect 0 '"key": 12603' query 1004
expect 0 '"bytes written": 0' --json query 108
expect 0 "bitmap \(1007\) +11002" picture KTPaperTrayConfiguration=None
expect 0 "string table +1040" resources
expect 0 "Software" strings
expect 0 "file version +\"0\.3\.1281\.4208\"" version
for args in models "query 0 --in 1003" "query 1006 --in 26" "query 1007 --in KTPaperTrayConfiguration=1TrayModule" \
            "picture KTPaperTrayConfiguration=1TrayModule" resources strings version; do
  json $args
done

# Bad input: one line on stderr, exit 2 (1 for a module that cannot be loaded).
expect 2 "unknown command 'frobnicate'" frobnicate
expect 2 "unknown request 9999" query 9999
expect 2 "not a request code" query seven
expect 2 "needs --in" query 4
expect 2 "malformed setting 'KTPaperTrayConfiguration'" picture KTPaperTrayConfiguration
expect 2 "malformed setting" query 1007 --in "=None"
expect 2 "no command given" --json
expect 1 "cannot load module" --module 'Z:\no\such\module.dll' models
for args in "frobnicate" "query 9999" "--module Z:\\no\\such.dll models"; do
  run $args >/dev/null
  lines=$(wc -l </tmp/host-check-err.$$)
  [ "$lines" = 1 ] || bad "'$args' wrote $lines lines of error, expected one"
done
rm -f /tmp/host-check-err.$$
[ $fail -eq 0 ] && echo "ok: every host command answers, and bad input is refused in one line"
exit $fail
