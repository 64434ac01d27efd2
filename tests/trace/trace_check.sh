#!/usr/bin/env bash
# The tracing proxy and the replayer under Wine: a host session answered the
# same straight and through the proxy (tracing off and on), a trace whose
# every line the schema accepts, its replay against this module, the
# pseudo-localised one and (when built) the other compiler's, the refusals
# of replay (a tampered answer, a garbage line) and of the proxy's load
# (no target, a missing one, one without the export, itself), the settings
# from the registry, and many threads at once.
# usage: trace_check.sh WINE-EXEC BIN-DIR SCHEMA SAMPLES OTHER-BUILD-MODULE
set -u
wine_exec=$1 bin=$2 schema=$3 samples=$4 other=$5
here=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
host=$bin/dezariz-host.exe
proxy=$(winpath "$bin/trace/dezariz.dll")
module=$(winpath "$bin/dezariz.dll")
library=$bin/qdpscssx.dll
settings_key='HKLM\Software\Tarvel\Veltra 7720\PostScript Printer Driver'
unset DEZARIZ_TRACE_TARGET DEZARIZ_TRACE_FILE

# The same session, straight and through the proxy; the first step names the
# path it loaded, the only line allowed to differ.
same_through_proxy() {  # same_through_proxy NAME ARGS...: the host's output straight and through the proxy
  local name=$1; shift
  "$wine_exec" "$host" "$@" 2>&1 | grep -v '^1\. Loaded' >"$scratch/straight" || bad "$name: the straight run failed"
  DEZARIZ_TRACE_TARGET=$module "$wine_exec" "$host" --module "$proxy" "$@" 2>&1 | grep -v '^1\. Loaded' \
    >"$scratch/off"
  DEZARIZ_TRACE_TARGET=$module DEZARIZ_TRACE_FILE=$(winpath "$scratch/$name.jsonl") \
    "$wine_exec" "$host" --module "$proxy" "$@" 2>&1 | grep -v '^1\. Loaded' >"$scratch/on"
  cmp -s "$scratch/straight" "$scratch/off" || bad "$name: through the proxy, tracing off, the output differs: $(diff "$scratch/straight" "$scratch/off")"
  cmp -s "$scratch/straight" "$scratch/on" || bad "$name: through the proxy, tracing on, the output differs: $(diff "$scratch/straight" "$scratch/on")"
  /usr/bin/python3 "$here/check_trace.py" "$schema" "$scratch/$name.jsonl" || bad "$name: the trace does not validate"
}
for fitted in with without; do
  same_through_proxy "$fitted" session --library "$library" --description "$samples/$fitted-tray-module.txt"
  grep -q "found 4 options" "$scratch/straight" || bad "$fitted: the session found no options: $(cat "$scratch/straight")"
done
same_through_proxy models models
same_through_proxy models-json --json models
trace=$scratch/with.jsonl
head -n 1 "$trace" | grep -qF "\"target\":\"${module//\\/\\\\}\"" || bad "the first line does not name the target: $(head -n 1 "$trace")"
built_id=$("$wine_exec" "$host" version 2>&1 | sed -n 's/^build id  *//p')
head -n 1 "$trace" | grep -qF "\"target_build_id\":\"$built_id\"" || bad "the first line does not carry the build id $built_id"
grep -q '"phase":"end",.*"pairs":\[\["QDDuplexOption","True"\]' "$trace" || bad "request 1003's pairs are not recorded as texts"
grep -q '"returned":{"out_offset":25}' "$trace" || bad "request 1006's answer address is not recorded as its offset in out"
head -n 1 "$trace" | grep -qE '^\{"format":"dezariz-trace-2","load":1,"process_id":[0-9]+,"ansi_code_page":1252,' \
  || bad "the load header does not give the load, the process id and the code page: $(head -n 1 "$trace")"

# Replay: everything with the library, 1003 skipped without it.
expect() {  # expect EXIT PATTERN ARGS...: exit code, and a line of stdout or stderr matching
  local want=$1 pattern=$2; shift 2
  local out; out=$("$wine_exec" "$host" "$@" 2>&1); local got=$?
  [ "$got" = "$want" ] || bad "'$*' exited $got, expected $want: $out"
  grep -qE -- "$pattern" <<<"$out" || bad "'$*' printed nothing matching /$pattern/: $out"
}
# The host's own bytes in a record the module leaves alone (an unknown model)
# are never read as pointers; a null the module writes over them replays too.
for request in 1002 1004; do
  same_through_proxy "unknown-$request" query "$request" --model 1
  expect 0 ": 1 same, 0 different, 0 skipped$" replay "$scratch/unknown-$request.jsonl"
done
grep -q '"points_to"' "$scratch/unknown-1002.jsonl" && bad "the host's bytes in 1002's record were followed as pointers"
grep -q '"points_to":{"0":null}' "$scratch/unknown-1004.jsonl" || bad "the null table of an unknown model is not recorded"
begins() { grep -c '"phase":"begin"' "$1"; }
# The trace verbs on what the proxy leaves: dump shows every call, stats
# counts them, the trace agrees with itself, and a trim that drops seq 1
# (a gap at the start) still replays.
verbs_read() {  # verbs_read TRACE [REPLAY-ARGS...]
  local trace=$1 name calls last; shift
  name=$(basename "$trace" .jsonl) calls=$(begins "$trace")
  last=$(sed -n 's/^{"seq":\([0-9]*\),"phase":"begin".*/\1/p' "$trace" | tail -n 1)
  [ "$("$wine_exec" "$host" trace dump "$trace" 2>/dev/null | grep -c '^seq [0-9]')" = "$calls" ] ||
    bad "$name: trace dump does not show its $calls calls"
  expect 0 ": $calls calls, " trace stats "$trace"
  expect 0 "aligned by seq: $calls agree, 0 part" trace diff "$trace" "$trace"
  local trimmed=$scratch/trimmed/$name.jsonl  # apart, so no pattern of the traces' names takes it
  mkdir -p "$scratch/trimmed"
  "$wine_exec" "$host" trace trim "$trace" --seq "2-$last" >"$trimmed" 2>/dev/null || bad "$name: trace trim --seq 2-$last failed"
  expect 0 "seq 2 follows 0: 1 call missing" replay "$trimmed" "$@"
  expect 0 ": $((calls - 1)) calls, " trace stats "$trimmed"
}
calls=$(begins "$trace")
with=(--library "$library" --description "$samples/with-tray-module.txt")
expect 0 "^$calls calls against .*: $calls same, 0 different, 0 skipped$" replay "$trace" "${with[@]}"
expect 0 "^seq [0-9]+: request 1003: skipped: 1003 depends on the option library" replay "$trace"
expect 0 ": $((calls - 1)) same, 0 different, 1 skipped$" replay "$trace"
verbs_read "$trace" "${with[@]}"
models_calls=$(begins "$scratch/models.jsonl")
for other_module in "$bin/dezariz-pseudo.dll" "$other"; do
  [ -f "$other_module" ] || { echo "note: $other_module is not built; not replayed against it"; continue; }
  expect 0 ": $calls same, 0 different, 0 skipped$" replay "$trace" --module "$other_module" "${with[@]}"
  expect 0 ": $models_calls same, 0 different, 0 skipped$" replay "$scratch/models.jsonl" --module "$other_module"
done
"$wine_exec" "$host" --json replay "$trace" "${with[@]}" | /usr/bin/python3 -c '
import json, sys
r = json.load(sys.stdin)
assert r["different"] == 0 and r["differences"] == [] and r["calls"] == r["same"], r' || bad "replay --json does not say all same"

# A tampered answer: request 1007 now answers another bitmap.
seq=$(grep '"request":1007' "$trace" | tail -n 1 | sed 's/^{"seq":\([0-9]*\),.*/\1/')
end_of() { echo "/^{\"seq\":$1,\"phase\":\"end\"/"; }  # the sed address of seq N's end line
sed "$(end_of "$seq")s/\"out_after\":\"fb2a0000\"/\"out_after\":\"fa2a0000\"/" "$trace" >"$scratch/tampered.jsonl"
expect 1 "^seq $seq: request 1007: out_after differs: trace \"fa2a0000\", module \"fb2a0000\"$" replay "$scratch/tampered.jsonl"
expect 1 ", 1 different, 1 skipped$" replay "$scratch/tampered.jsonl"
"$wine_exec" "$host" --json replay "$scratch/tampered.jsonl" >"$scratch/replay.json"
/usr/bin/python3 "$here/../host/check_json_schema.py" "$(dirname "$schema")" replay <"$scratch/replay.json" \
  || bad "replay --json does not validate against replay.schema.json"
"$wine_exec" "$host" --json replay "$scratch/tampered.jsonl" | /usr/bin/python3 -c "
import json, sys
r = json.load(sys.stdin)
assert r['different'] == 1 and r['differences'][0]['seq'] == $seq, r" || bad "replay --json does not name seq $seq"
# A tampered pointer target, and a tampered return value.
sed 's/{"text":"qdpscssx.dll"}/{"text":"qdpscssy.dll"}/' "$trace" >"$scratch/text.jsonl"
expect 1 "request 1002: points_to differs" replay "$scratch/text.jsonl"
sed "$(end_of "$seq")s/\"returned\":11003/\"returned\":11002/" "$trace" >"$scratch/returned.jsonl"
expect 1 "request 1007: returned differs: trace 11002, module 11003" replay "$scratch/returned.jsonl"

# Unreadable traces: one TRACE:LINE line, exit 2.
sed '4s/.*/{"seq":3,"thread"/' "$trace" >"$scratch/garbage.jsonl"
expect 2 "^.*garbage\.jsonl:4: not a JSON value$" replay "$scratch/garbage.jsonl"
sed '3s/"out_after":"[0-9a-f]*"/"out_after":"01"/' "$trace" >"$scratch/narrow.jsonl"
expect 2 "narrow\.jsonl:3: out_before and out_after differ in width" replay "$scratch/narrow.jsonl"
sed '1d' "$trace" >"$scratch/headless.jsonl"
expect 2 "headless\.jsonl:1: not a trace" replay "$scratch/headless.jsonl"
expect 2 "missing\.jsonl:0: cannot be opened" replay "$scratch/missing.jsonl"

# The proxy refuses to load, with the reason in the debugger output.
refused() {  # refused REASON-PATTERN: the host cannot load the proxy, and the debugger output says why
  local out; out=$(WINEDEBUG=warn+seh "$wine_exec" "$host" --module "$proxy" models 2>&1); local got=$?
  [ "$got" = 1 ] || bad "the proxy loaded with $1 (exit $got)"
  grep -q "cannot load module .*trace.*dezariz.dll: error 1114" <<<"$out" || bad "no load failure shown for $1: $out"
  grep -qE "OutputDebugStringA \"dezariz trace proxy: not loaded: (.*[\\])?$2" <<<"$out" || bad "the debugger output does not say /$2/: $out"
}
refused "no target" "DEZARIZ_TRACE_TARGET is set neither in the environment nor in the registry"
DEZARIZ_TRACE_TARGET=$(winpath "$scratch/none.dll") refused "a missing target" "cannot load .*none\.dll \(error 2\)"
DEZARIZ_TRACE_TARGET=$(winpath "$library") refused "a target without the export" "qdpscssx\.dll has no OupmFunction export"
DEZARIZ_TRACE_TARGET=$proxy refused "itself as the target" "trace.*dezariz\.dll is this proxy"
cp "$bin/trace/dezariz.dll" "$scratch/proxy-copy.dll"
DEZARIZ_TRACE_TARGET=$(winpath "$scratch/proxy-copy.dll") refused "a copy of the proxy as the target" \
  "proxy-copy\.dll is a tracing proxy, not the module"
DEZARIZ_TRACE_TARGET=$module DEZARIZ_TRACE_FILE=$(winpath "$scratch/no-folder/t.jsonl") \
  refused "an unwritable trace" "cannot write the trace .*no-folder.*t\.jsonl \(error 3\)"

# The registry's values, for a host not started from a shell; the environment wins.
reg() { "$wine_exec" reg "$@" >/dev/null 2>&1; }
reg add "$settings_key" /v DEZARIZ_TRACE_TARGET /d "$module" /f
reg add "$settings_key" /v DEZARIZ_TRACE_FILE /d "$(winpath "$scratch/registry.jsonl")" /f
"$wine_exec" "$host" --module "$proxy" query 1 --in "Veltra 7720N" >/dev/null 2>&1 || bad "the proxy did not load from the registry's values"
grep -q '"request":1,.*"in":"Veltra 7720N"' "$scratch/registry.jsonl" 2>/dev/null || bad "the registry's trace file holds no call"
DEZARIZ_TRACE_FILE=$(winpath "$scratch/environment.jsonl") "$wine_exec" "$host" --module "$proxy" query 102 >/dev/null 2>&1
grep -q '"request":102' "$scratch/environment.jsonl" 2>/dev/null || bad "the environment's trace file did not win over the registry's"
grep -q '"request":102' "$scratch/registry.jsonl" && bad "the registry's trace file was written though the environment named another"
reg delete "$settings_key" /v DEZARIZ_TRACE_TARGET /f
reg delete "$settings_key" /v DEZARIZ_TRACE_FILE /f

# Sixteen threads at once: the same answers straight and through the proxy,
# and whole lines only, one per call.
threads_trace=$scratch/threads.jsonl
made=$(DEZARIZ_TRACE_TARGET=$module DEZARIZ_TRACE_FILE=$(winpath "$threads_trace") \
  "$wine_exec" "$bin/trace_threads.exe" "$proxy" "$module" 16 400) || bad "trace_threads: answers differ through the proxy"
/usr/bin/python3 "$here/check_trace.py" "$schema" "$threads_trace" "$made" || bad "the trace of 16 threads is not whole"
[ "$(sed -n 's/.*"thread":\([0-9]*\).*/\1/p' "$threads_trace" | sort -u | wc -l)" -ge 16 ] \
  || bad "the trace of 16 threads names fewer threads"
grep -q '"out_after":"0000000000000000","points_to":{"0":{"rows":"' "$threads_trace" \
  || bad "request 1005's table is not recorded as its rows"
expect 0 ": $made same, 0 different, 0 skipped$" replay "$threads_trace" "${with[@]}"

# Host memory at page ends and pointers nobody may read: the same answers and
# bytes straight and through the proxy (trace_guard compares them), a begin
# and an end line for every call, and what could not be read recorded so.
traced() {  # traced TRACE-SETTING PROGRAM ARGS...: runs PROGRAM with the proxy tracing into TRACE-SETTING
  local setting=$1; shift
  DEZARIZ_TRACE_TARGET=$module DEZARIZ_TRACE_FILE=$setting "$wine_exec" "$@"
}
guard=$bin/trace_guard.exe
made=$(traced "$(winpath "$scratch/guard.jsonl")" "$guard" "$proxy" "$module") || bad "trace_guard: the proxy answered otherwise than the module at a page end"
/usr/bin/python3 "$here/check_trace.py" "$schema" "$scratch/guard.jsonl" "$made" 1 || bad "the page-end trace is not whole"
for reason in "no access" unterminated; do
  grep -q "\"library_path\":{\"unreadable\":\"$reason\"}" "$scratch/guard.jsonl" || bad "no 1003 path recorded as unreadable: $reason"
done
grep -q '"request":1002,"model_id":8742,"in":null,"out_before":"08000000"}' "$scratch/guard.jsonl" \
  || bad "1002's record of 8 bytes is not recorded by its size field alone"
expect 0 ": $made same, 0 different, 0 skipped$" replay "$scratch/guard.jsonl" "${with[@]}"
verbs_read "$scratch/guard.jsonl" "${with[@]}"
expect 0 '^seq [0-9]+ .*request 1003 .*"library_path": \{"unreadable": "unterminated"\}' trace dump "$scratch/guard.jsonl"

# A host that faults in its fourth call: that call's begin is the trace's last line.
traced "$(winpath "$scratch/crash.jsonl")" "$guard" "$proxy" "$module" crash >/dev/null 2>&1
got=$?
[ "$got" = 3 ] || bad "trace_guard crash exited $got, not 3 from its fault handler"
tail -n 1 "$scratch/crash.jsonl" | grep -qE '^\{"seq":4,"phase":"begin",.*"request":1,"model_id":0,"in":\{"unreadable":"no access"\}' \
  || bad "the faulting call is not the trace's last line: $(tail -n 1 "$scratch/crash.jsonl")"
expect 0 "crash\.jsonl:[0-9]+: seq 4 \(request 1\) began and never returned" replay "$scratch/crash.jsonl"
verbs_read "$scratch/crash.jsonl"
expect 0 '^seq 4 .*request 1 .*in \{"unreadable": "no access"\}  NEVER RETURNED$' trace dump "$scratch/crash.jsonl"

# Three loads in one process: one file, seq going on, each load marked.
made=$(traced "$(winpath "$scratch/loads.jsonl")" "$guard" "$proxy" "$module" loads 3) || bad "trace_guard loads failed"
/usr/bin/python3 "$here/check_trace.py" "$schema" "$scratch/loads.jsonl" "$made" 3 || bad "three loads did not leave one trace"
expect 0 ": $made same, 0 different, 0 skipped$" replay "$scratch/loads.jsonl"
verbs_read "$scratch/loads.jsonl"
[ "$("$wine_exec" "$host" trace dump "$scratch/loads.jsonl" 2>/dev/null | grep -c '^load [123] ')" = 3 ] ||
  bad "trace dump does not show the three loads' headers"

# Two processes at once with one setting: a {pid} file and a folder.
for setting in "$(winpath "$scratch")\\pid-{pid}.jsonl" "$(winpath "$scratch/folder")\\"; do
  mkdir -p "$scratch/folder"
  traced "$setting" "$guard" "$proxy" "$module" loads 40 >"$scratch/first" 2>&1 &
  first=$!
  traced "$setting" "$guard" "$proxy" "$module" loads 40 >"$scratch/second" 2>&1 || bad "$setting: the second process did not trace"
  wait "$first" || bad "$setting: the first process did not trace"
done
for trace_file in "$scratch"/pid-*.jsonl "$scratch"/folder/dezariz-trace-trace_guard-*.jsonl; do
  /usr/bin/python3 "$here/check_trace.py" "$schema" "$trace_file" 200 40 || bad "$trace_file is not one process's whole trace"
  verbs_read "$trace_file"
done
[ "$(ls "$scratch"/pid-*.jsonl "$scratch"/folder/dezariz-trace-trace_guard-*.jsonl | wc -l)" = 4 ] \
  || bad "two processes did not leave two files each time: $(ls "$scratch" "$scratch/folder")"
# One named file, held by another process: this one loads and forwards.
traced "$(winpath "$scratch/held.jsonl")" "$guard" "$proxy" "$module" hold 4000 >/dev/null 2>&1 &
holder=$!
for _ in $(seq 40); do [ -s "$scratch/held.jsonl" ] && break; sleep 0.25; done
out=$(WINEDEBUG=warn+seh traced "$(winpath "$scratch/held.jsonl")" "$guard" "$proxy" "$module" loads 1 2>&1) \
  || bad "a second process could not load the proxy while another holds the trace: $out"
grep -q "tracing off: .*held\.jsonl is held by another process" <<<"$out" || bad "nothing said why the second process does not trace"
wait "$holder"

# A full drive: whole lines only, one message, and replay exits 0 with a
# warning. A small tmpfs, mounted where the Wine server (which opens the
# files) sees it: root only.
mkdir -p "$scratch/small"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=64k tmpfs "$scratch/small" 2>/dev/null; then
  trap 'umount "$scratch/small"; rm -rf "$scratch"' EXIT
  out=$(WINEDEBUG=warn+seh traced "$(winpath "$scratch/small/t.jsonl")" "$guard" "$proxy" "$module" 2>&1)
  got=$?
  cp "$scratch/small/t.jsonl" "$scratch/full.jsonl"
  umount "$scratch/small"
  trap 'rm -rf "$scratch"' EXIT
  [ "$got" = 0 ] || bad "on a full drive the host did not get the module's answers (exit $got)"
  # The lost line is the next seq's, begin or end: a call the host returned
  # from never stays behind as one it never returned from.
  stops=$(grep -a "OutputDebugStringA \"dezariz trace proxy: tracing stopped" <<<"$out")
  last=$(sed -n 's/^{"seq":\([0-9]*\),"phase":"begin".*/\1/p' "$scratch/full.jsonl" | tail -n 1)
  [ "$(grep -c . <<<"$stops")" = 1 ] &&
    grep -qE "tracing stopped: writing seq $((last + 1))'s (begin line to .*t\.jsonl failed \(error 112\); the file holds whole lines only|end line to .*t\.jsonl failed \(error 112\); its begin line is cut back too, the file holds whole calls only)" <<<"$stops" ||
    bad "no single message named seq $((last + 1))'s lost line: $stops"
  [ "$(grep -c '"phase":"begin"' "$scratch/full.jsonl")" = "$(grep -c '"phase":"end"' "$scratch/full.jsonl")" ] ||
    bad "the full drive's trace holds a call without its end"
  /usr/bin/python3 -c '
import json, sys
data = open(sys.argv[1], "rb").read()
assert data.endswith(b"\n") and len(data) > 32768, len(data)
for line in data.split(b"\n")[:-1]:
    json.loads(line)' "$scratch/full.jsonl" || bad "the full drive's trace holds a partial line"
  expect 0 "^$last calls against .*, 0 different, 0 skipped$" replay "$scratch/full.jsonl" "${with[@]}"
  verbs_read "$scratch/full.jsonl" "${with[@]}"
else
  echo "note: no small drive can be mounted here (root only); the full drive is not tried"
fi

# Replay is tolerant of what a crash leaves and says what a trace lacks.
head -c -20 "$trace" >"$scratch/cut.jsonl"
whole=$(($(wc -l <"$trace") - 1))
expect 0 "cut\.jsonl:$((whole + 1)): cut here, $whole whole lines read" replay "$scratch/cut.jsonl" "${with[@]}"
expect 0 ", 0 different, 1 skipped$" replay "$scratch/cut.jsonl" "${with[@]}"
begin5=$(grep -n '^{"seq":5,"phase":"begin"' "$trace" | cut -d: -f1)
sed "${begin5}d" "$trace" >"$scratch/deleted.jsonl"
expect 0 "deleted\.jsonl:$((begin5 + 1)): seq 6 follows 4: 1 call missing" replay "$scratch/deleted.jsonl" "${with[@]}"
sed '1s/"target_build_id":"[0-9a-f]*/"target_build_id":"00000000000000000000000000000000/' "$trace" >"$scratch/other-build.jsonl"
expect 0 "other-build\.jsonl:1: recorded against build id 0{32} age 1, replayed against $built_id" \
  replay "$scratch/other-build.jsonl" "${with[@]}"
# Format 1, as the previous tree wrote it, still replays.
expect 0 "^29 calls against .*: 28 same, 0 different, 1 skipped$" replay "$here/samples/session-format-1.jsonl"
expect 0 "session-format-1\.jsonl:1: recorded against build id" replay "$here/samples/session-format-1.jsonl"

# A target that passes the load's checks but cannot be loaded (an import
# renamed): the load goes on, each call answers 0, marked not served.
python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); assert d.count(b"ADVAPI32.dll") == 1
open(sys.argv[2], "wb").write(d.replace(b"ADVAPI32.dll", b"ADVAPI39.dll"))' "$bin/dezariz.dll" "$scratch/unloadable.dll"
DEZARIZ_TRACE_TARGET=$(winpath "$scratch/unloadable.dll") DEZARIZ_TRACE_FILE=$(winpath "$scratch/not-served.jsonl") \
  "$wine_exec" "$host" --module "$proxy" query 1 --in "Veltra 7720N" >/dev/null 2>&1 || bad "the proxy did not load an unloadable target"
grep -q '^{"seq":1,"phase":"end",.*"not_served":true' "$scratch/not-served.jsonl" || bad "an unserved call is not marked so"
expect 0 '^seq 1 .*request 1 .*answer \(none\)  returned 0  NOT SERVED' trace dump "$scratch/not-served.jsonl"
expect 1 '^seq 1: request 1: not_served parts: A false, B true$' trace diff "$scratch/registry.jsonl" "$scratch/not-served.jsonl"
"$wine_exec" "$host" --json trace dump "$scratch/not-served.jsonl" >"$scratch/not-served.json" 2>/dev/null
/usr/bin/python3 "$here/../host/check_json_schema.py" "$(dirname "$schema")" trace-dump <"$scratch/not-served.json" &&
  /usr/bin/python3 -c 'import json, sys; c = json.load(sys.stdin)["calls"]; assert [x["not_served"] for x in c] == [True], c' \
    <"$scratch/not-served.json" || bad "trace dump --json does not mark the unserved call in its schema's form"
expect 0 "seq 1: request 1: skipped: the proxy had no module" replay "$scratch/not-served.jsonl"

# 1003 with the latched path, in other letter case, too long: the refused two
# replay as refused, since only the latched path stands for --library.
made=$(traced "$(winpath "$scratch/paths.jsonl")" "$guard" "$proxy" "$module" paths "$(winpath "$library")" \
  "$(winpath "$samples/with-tray-module.txt")") || bad "trace_guard paths failed"
[ "$(grep -c '"pairs":\[\]' "$scratch/paths.jsonl")" = 2 ] || bad "the two wrong paths were not refused while tracing"
expect 0 ": $made same, 0 different, 0 skipped$" replay "$scratch/paths.jsonl" "${with[@]}"
# Freed and loaded again, the module latches afresh; so it does through the
# proxy, whose next load lets the target go, and in replay.
reload_args=(reloads "$(winpath "$library")" "$(winpath "$samples/with-tray-module.txt")")
straight=$("$wine_exec" "$guard" "$module" "$module" "${reload_args[@]}")
[ "$straight" = "4 0 4 0 " ] || bad "trace_guard reloads straight: pairs $straight, expected a fresh latch per load"
through=$(traced "$(winpath "$scratch/reloads.jsonl")" "$guard" "$proxy" "$module" "${reload_args[@]}")
[ "$through" = "$straight" ] || bad "reloaded through the proxy, 1003 answers '$through', straight '$straight'"
expect 0 "^4 calls against .*: 4 same, 0 different, 0 skipped$" replay "$scratch/reloads.jsonl" "${with[@]}"

# Long settings: a trace path of 538 characters is written; a target past the
# loader's limit is refused with the reason.
long=$scratch/$(printf 'd%.0s' $(seq 100))/$(printf 'e%.0s' $(seq 100))/$(printf 'f%.0s' $(seq 100))/$(printf 'g%.0s' $(seq 100))
mkdir -p "$long"
long_trace=$(winpath "$long")\\$(printf "t%.0s" $(seq $((538 - ${#long} - 3))))
traced "$long_trace" "$host" --module "$proxy" query 102 >/dev/null 2>&1 || bad "the proxy did not load with a trace path of ${#long_trace} characters"
grep -qs '"request":102' "$long"/t* || bad "a trace path of ${#long_trace} characters gave no trace"
DEZARIZ_TRACE_TARGET="$(winpath "$long")\\dezariz.dll" refused "a target path of 400 characters" \
  "DEZARIZ_TRACE_TARGET is [0-9]+ characters long; the loader takes at most 259"

# The help's example runs as printed, and --module before and after the command is refused.
example=$("$wine_exec" "$host" replay --help 2>&1 | sed -n '/^example:/{n;s/^  tools\/host //p}')
root=$(cd "$here/../.." && pwd)
if [ -f "$root/build/win64/bin/dezariz-pseudo.dll" ]; then
  read -ra words <<<"$example"
  (cd "$root" && "$wine_exec" "$host" "${words[@]}" >/dev/null 2>&1) || bad "replay --help's example fails: $example"
fi
expect 2 "replay: --module given twice" --module "$module" replay "$trace" --module "$module"

# Each language module through its own proxy: the same strings (24000, the
# language's number, among them), resources and version block as straight
# (the build id is the image's own, not a resource).
for language_proxy in "$bin"/trace/dezariz-*.dll; do
  name=$(basename "$language_proxy")
  for command in strings resources version; do
    straight=$("$wine_exec" "$host" --module "$bin/$name" --json "$command" 2>&1 | grep -v '"path"\|"build_id"')
    through=$(DEZARIZ_TRACE_TARGET=$(winpath "$bin/$name") "$wine_exec" "$host" --module "$(winpath "$language_proxy")" \
      --json "$command" 2>&1 | grep -v '"path"\|"build_id"')
    [ "$straight" = "$through" ] || bad "$name: $command differs through its proxy: $(diff <(echo "$straight") <(echo "$through") | head -n 5)"
  done
  grep -q '"id": *24000' <<<"$("$wine_exec" "$host" --module "$bin/$name" --json strings)" || bad "$name has no string 24000"
done
ls "$bin"/trace/dezariz-*.dll >/dev/null 2>&1 || bad "no language module has its proxy"

[ $fail -eq 0 ] && echo "ok: the proxy answers as the module, its traces validate and replay, every refusal has its exit code and reason"
exit $fail
