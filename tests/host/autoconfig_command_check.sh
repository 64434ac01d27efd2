#!/usr/bin/env bash
# Runs `dezariz-host autoconfig` under Wine against the stand-in option library
# and its two sample printers, and checks what it prints.
set -u
wine_exec=$1 host=$2 samples=$3
bin=$(dirname "$host")
fail=0
bad() { echo "FAIL: $*"; fail=1; }
run() { "$wine_exec" "$host" "$@" 2>&1 | tr -d '\r'; }
expect() {  # expect NAME OUTPUT LINE...
  local name=$1 out=$2; shift 2
  for line in "$@"; do
    grep -qxF -- "$line" <<<"$out" || bad "$name: no line '$line' in:"$'\n'"$out"
  done
}

out=$(run autoconfig --library "$bin/qdpscssx.dll" --description "$samples/with-tray-module.txt")
expect "tray module fitted" "$out" \
  "option library       \"qdpscssx.dll\"" \
  "object identifier    \"1.3.6.1.4.1.32473.8.62.1.19.4.28\"" \
  "pairs                4" \
  "  \"QDDuplexOption\"             \"True\"" \
  "  \"QDPaperTrayConfiguration\"   \"1TrayModule\"" \
  "  \"InstalledMemory\"            \"1280Meg\"" \
  "  \"QDHardDisk\"                 \"True\"" \
  "network address      \"192.0.2.41\"" \
  "community name       \"public\"" \
  "SNMP version         2"

out=$(run --json autoconfig --library "$bin/qdpscssx.dll" --model 8741 --description "$samples/without-tray-module.txt")
python3 - "$out" <<'PY' || bad "without tray module (JSON): $out"
import json, sys
r = json.loads(sys.argv[1])
assert r["model_id"] == 8741
assert [(p["keyword"], p["option"]) for p in r["pairs"]] == [
    ("QDDuplexOption", "False"), ("QDPaperTrayConfiguration", "None"),
    ("InstalledMemory", "256Meg"), ("QDHardDisk", "True")], r["pairs"]
assert r["network_address"] == "198.51.100.7" and r["community_name"] == "office-printers"
assert r["snmp_version"] == 0  # the sample makes this query fail
PY

out=$(run autoconfig --library "$bin/option-library-no-string/qdpscssx.dll" --description "$samples/with-tray-module.txt")
expect "library without the string export" "$out" "pairs                0" "community name       \"\"" "SNMP version         2"

out=$(run autoconfig --library "$bin/qdpscssx.dll" --model 1234)
expect "model without a row" "$out" "option library       (none)" "pairs                0" "SNMP version         0"

"$wine_exec" "$host" autoconfig --library "$bin/qdpscssx.dll" --printer "No Such Printer" >/dev/null 2>&1 \
  && bad "an unknown printer must fail"
"$wine_exec" "$host" autoconfig >/dev/null 2>&1 && bad "a missing --library must fail"

[ $fail -eq 0 ] && echo "ok: dezariz-host autoconfig against the stand-in option library"
exit $fail
