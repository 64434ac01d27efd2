#!/usr/bin/env bash
# The host's trace verbs under Wine: dump, stats, diff and trim on small
# traces of both formats (tests/trace/verbs/), on the shipped sample session
# and on a trace of 16 threads recorded here through the proxy; their JSON
# against its schema, a trimmed trace replayed, and the refusals.
# usage: trace_verbs_check.sh WINE-EXEC BIN-DIR SCHEMA-DIR SAMPLE OPTION-LIBRARY-SAMPLES
set -u
wine_exec=$1 bin=$2 schemas=$3 sample=$4 samples=$5
here=$(cd "$(dirname "$0")" && pwd)
verbs=$here/verbs
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
[ -x /usr/bin/time ] || { echo "FAIL: /usr/bin/time is missing (bash tools/ensure-deps installs the package time)"; exit 1; }
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
host=$bin/dezariz-host.exe
library=$bin/qdpscssx.dll
with=(--library "$library" --description "$samples/with-tray-module.txt")
unset DEZARIZ_TRACE_TARGET DEZARIZ_TRACE_FILE
run() { "$wine_exec" "$host" "$@" 2>"$scratch/err"; }

expect() {  # expect EXIT PATTERN ARGS...: exit code, and a line of stdout or stderr matching
  local want=$1 pattern=$2; shift 2
  local out; out=$(run "$@"); local got=$?
  [ "$got" = "$want" ] || bad "'$*' exited $got, expected $want: $(head -c 300 <<<"$out") $(cat "$scratch/err")"
  grep -qE -- "$pattern" <<<"$out"$'\n'"$(cat "$scratch/err")" || bad "'$*' printed nothing matching /$pattern/"
}
lines() {  # lines PATTERN ARGS...: how many lines of the command's stdout match
  local pattern=$1; shift
  run "$@" | grep -cE -- "$pattern"
}
shape() {  # shape SCHEMA ARGS...: --json output validates against SCHEMA.schema.json; it stays in $scratch/out
  local schema=$1; shift
  run --json "$@" >"$scratch/out"
  local got=$?
  [ "$got" = 0 ] || [ "${SHAPE_EXIT:-0}" = "$got" ] || bad "'--json $*' exited $got: $(cat "$scratch/err")"
  /usr/bin/python3 "$here/../host/check_json_schema.py" "$schemas" "$schema" <"$scratch/out" ||
    bad "'--json $*' does not validate against $schema.schema.json"
}
json_holds() {  # json_holds WHAT PYTHON-EXPRESSION: the expression holds of r, the last shape's output
  /usr/bin/python3 -c "
import json, sys
r = json.load(open(sys.argv[1], encoding='utf-8'))
assert ($2), r" "$scratch/out" 2>"$scratch/assert" || bad "$1: $(tail -c 400 "$scratch/assert")"
}

one=$verbs/session-1.jsonl two=$verbs/session-2.jsonl parted=$verbs/session-2-parted.jsonl crash=$verbs/crash-2.jsonl

# dump, format 1: every call, records and texts decoded, and each filter.
[ "$(lines '^seq [0-9]+ ' trace dump "$one")" = 29 ] || bad "dump of the format-1 session does not show its 29 calls"
expect 0 '^seq 26 .*request 1003 \(auto-configuration.*"pairs": \[\["QDDuplexOption", "True"\], .*"community_name": "public"' \
  trace dump "$one"
expect 0 '^seq 25 .*"library_file_name": "qdpscssx.dll", "object_id": "1\.3\.6' trace dump "$one"
expect 0 '^seq 27 .*"keywords": \["KTPaperTrayConfiguration"\]\}  returned \{"out_offset": 25\}' trace dump "$one"
expect 0 '^trace dezariz-trace-1 .*target "Z:\\dezariz\\build\\win64\\bin\\dezariz.dll"' trace dump "$one"
while IFS='|' read -r filter seqs; do
  eval "set -- $filter"
  got=$(run trace dump "$one" "$@" | sed -n 's/^seq \([0-9]*\) .*/\1/p' | tr '\n' ' ')
  [ "$got" = "$seqs" ] || bad "dump $filter shows seq [$got], expected [$seqs]"
done <<'EOF'
--request 1006|27 28 
--seq 25-26|25 26 
--seq 29|29 
--model 0|1 
--thread 1|
--request 0 --seq 2-4|2 3 4 
EOF

# dump, format 2: seq order though seq 3 ended before seq 2, each load's
# header before its calls, times, partial and unreadable records.
dumped=$(run trace dump "$two")
[ "$(sed -n 's/^seq \([0-9]*\) .*/\1/p; s/^load \([0-9]*\) .*/L\1/p' <<<"$dumped" | tr '\n' ' ')" = "L1 1 2 3 4 5 L2 6 7 8 " ] ||
  bad "dump of the format-2 session is not in seq order with its loads: $dumped"
for pattern in '^load 1  process 4242  code page 1252  proxy "1.1.0"  target "C:\\Driver\\dezariz-real.dll"' \
  '^seq 2  thread 36  at 300 us  took 15000 us  request 1003 .*"pair_count": 4' \
  '^seq 3  thread 40 .*request 400 .*answer "QDHardDisk"' \
  '^seq 4 .*request 1002 .*answer \{"size": 8\}  returned 0$' \
  '^seq 5 .*"library_path": \{"unreadable": "no access"\}' \
  '^seq 6 .*answer \[\{"key": 10206, "rule_word1": 19, "rule_word2": 12, "least_chars": 1, "greatest_chars": 32\}, \{"key": 10208' \
  '^seq 8 .*request 108 \(routed nowhere\) .*answer \(none\)  returned 0$'; do
  grep -qE -- "$pattern" <<<"$dumped" || bad "dump of the format-2 session has no line /$pattern/"
done
# A crashed host: the call it crashed in, and the cut last line left out with a warning.
expect 0 '^seq 2  thread 36  at 300 us  request 1003 .*NEVER RETURNED$' trace dump "$crash"
expect 0 '^seq 3 .*answer 11002' trace dump "$crash"
grep -qx ".*crash-2.jsonl:7: cut here, 6 whole lines read" "$scratch/err" || bad "no warning naming the cut: $(cat "$scratch/err")"
for trace in "$one" "$two" "$crash"; do shape trace-dump trace dump "$trace"; done
json_holds "dump --json of a crash" '[c["never_returned"] for c in r["calls"]] == [False, True, False] and r["calls"][1]["returned"] is None and len(r["warnings"]) == 1'
shape trace-dump trace dump "$two" --request 1003
json_holds "dump --json --request 1003" '[c["seq"] for c in r["calls"]] == [2, 5] and r["calls_read"] == 8 and r["calls_shown"] == 2 and r["calls"][0]["duration_us"] == 15000 and r["calls"][0]["answer"]["pairs"][0] == ["QDDuplexOption", "True"] and len(r["loads"]) == 2'

# stats: per request and per thread, time only where the trace has end times.
shape trace-stats trace stats "$two" --top 2
json_holds "stats of the format-2 session" '
r["calls"] == 8 and r["loads"] == 2 and r["total_us"] == 15116 and r["span_us"] == 89991
and {q["request"]: (q["calls"], q["total_us"], q["longest_us"]) for q in r["by_request"]}[1003] == (2, 15020, 15000)
and {t["thread"]: t["calls"] for t in r["by_thread"]} == {36: 4, 40: 1, 52: 2, 53: 1}
and [s["seq"] for s in r["slowest"]] == [2, 1] and r["answer_bytes"] == 237'
shape trace-stats trace stats "$one"
json_holds "stats of the format-1 session" 'r["calls"] == 29 and r["total_us"] is None and r["slowest"] == [] and {q["request"]: q["calls"] for q in r["by_request"]}[0] == 23'
shape trace-stats trace stats "$crash"
json_holds "stats of a crash" 'r["calls"] == 3 and r["never_returned"] == 1 and {q["request"]: q["never_returned"] for q in r["by_request"]}[1003] == 1'
expect 0 '^  seq 2  thread 36  request 1003 .* took 15000 us$' trace stats "$two"

# diff: agree, part by seq, part by content (an answer, an inserted call).
expect 0 "^A: 29 calls, B: 29 calls, aligned by seq: 29 agree, 0 part, 0 only in A, 0 only in B$" trace diff "$one" "$one"
sed '/"request":1007/s/"out_after":"fb2a0000"/"out_after":"fa2a0000"/' "$one" >"$scratch/tampered.jsonl"
expect 1 '^seq 29: request 1007: out_after parts: A "fb2a0000", B "fa2a0000"$' trace diff "$one" "$scratch/tampered.jsonl"
expect 1 ": 28 agree, 1 part, 0 only in A, 0 only in B$" trace diff "$one" "$scratch/tampered.jsonl"
expect 1 "aligned by seq: 5 agree, 3 part, 0 only in A, 1 only in B$" trace diff "$two" "$parted"
diffed=$(run trace diff "$two" "$parted" --align content)
[ "$diffed" = 'seq 3: request 400: out_after parts: A "5144486172644469736b00", B "51444475706c6578000000"
seq 7: request 1: only in B (model 0, in "Veltra 7720N")
A: 8 calls, B: 9 calls, aligned by content: 7 agree, 1 part, 0 only in A, 1 only in B' ] ||
  bad "diff --align content does not name just the parted answer and the inserted call: $diffed"
SHAPE_EXIT=1 shape trace-diff trace diff "$two" "$parted" --align content
json_holds "diff --json --align content" '[(d["seq_a"], d["seq_b"], d["what"]) for d in r["differences"]] == [(3, 3, "out_after"), (None, 7, "only_in_b")] and r["agree"] == 7'
# The calls a crash left against the whole session: the one that never returned parts.
expect 1 "^seq 2: request 1003: never_returned parts: A false, B true$" trace diff "$two" "$crash"
sed '4s/.*/{"seq":3,"thread"/' "$one" >"$scratch/garbage.jsonl"
expect 2 "garbage\.jsonl:4: not a JSON value$" trace diff "$one" "$scratch/garbage.jsonl"
expect 2 "missing\.jsonl:0: cannot be opened" trace diff "$scratch/missing.jsonl" "$one"
sed '1d' "$one" >"$scratch/headless.jsonl"
expect 2 "headless\.jsonl:1: not a trace" trace stats "$scratch/headless.jsonl"

# Faults in a trace: warned about where the calls stay readable, else one
# TRACE:LINE: reason line and exit 2.
# h1, h2 and c1 are read through the table's eval.
# shellcheck disable=SC2034
h1='{"format":"dezariz-trace-1","proxy_version":"1.0.0","target":"m.dll","target_file_version":null,"target_product_version":null,"target_build_id":null}'
# shellcheck disable=SC2034
h2='{"format":"dezariz-trace-2","load":1,"process_id":7,"ansi_code_page":1252}'
c1() { echo "{\"seq\":$1,\"thread\":1,\"time_us\":$1,\"request\":1007,\"model_id\":8742,\"in\":null,\"out_before\":\"00000000\",\"out_after\":\"${2:-fa2a0000}\",\"returned\":11002}"; }
while IFS='|' read -r want pattern content; do
  [ -z "$want" ] && continue
  eval "printf '%b' \"$content\"" >"$scratch/fault.jsonl"
  run trace stats "$scratch/fault.jsonl" >/dev/null; got=$?
  [ "$got" = "$want" ] && grep -qE -- "fault\.jsonl:$pattern" "$scratch/err" ||
    bad "a trace with /$pattern/: exit $got, expected $want: $(cat "$scratch/err")"
done <<'EOF_FAULTS'
0|3: seq 3 follows 1: 1 call missing$|$h1\n$(c1 1)\n$(c1 3)\n
0|2: seq 5 ends, but its begin line is missing$|$h2\n{\"seq\":5,\"phase\":\"end\",\"thread\":1,\"end_us\":9,\"returned\":0}\n
0|3: cut here, 2 whole lines read$|$h1\n$(c1 1)\n{\"seq\":2,
2|3: seq 1 after 2$|$h1\n$(c1 2)\n$(c1 1)\n
2|1: format "dezariz-trace-9" is not one this host reads$|{\"format\":\"dezariz-trace-9\"}\n
2|2: a second header$|$h1\n$h1\n
2|2: a dezariz-trace-2 header in a dezariz-trace-1 trace$|$h1\n$h2\n
2|2: phase is neither "begin" nor "end"$|$h2\n{\"seq\":1,\"load\":1}\n
2|2: out_after is not lowercase hex$|$h1\n$(c1 1 FA2A0000)\n
2|1: empty file, not a trace$|
2|1: no whole line, not a trace$|$h1
EOF_FAULTS
head -c 1100000 /dev/zero | tr '\0' ' ' >"$scratch/fault.jsonl"
expect 2 "fault\.jsonl:1: a line longer than 1048576 bytes" trace dump "$scratch/fault.jsonl"

# trim: headers kept, the calls chosen (both lines of a format-2 call), whole
# lines only, and the result replays.
run trace trim "$one" --request 1006 >"$scratch/trim-1006.jsonl" || bad "trim --request 1006 failed: $(cat "$scratch/err")"
[ "$(sed -n 's/^{"seq":\([0-9]*\),.*/\1/p; s/^{"format".*/H/p' "$scratch/trim-1006.jsonl" | tr '\n' ' ')" = "H 27 28 " ] ||
  bad "trim --request 1006 kept other lines: $(cut -c1-60 "$scratch/trim-1006.jsonl")"
expect 0 "^2 calls against .*: 2 same, 0 different, 0 skipped" replay "$scratch/trim-1006.jsonl"
run trace trim "$one" --seq 25-29 >"$scratch/trim-seq.jsonl"
expect 0 "^5 calls against .*: 5 same, 0 different, 0 skipped" replay "$scratch/trim-seq.jsonl" "${with[@]}"
run trace trim "$two" --request 1003 >"$scratch/trim-two.jsonl"
[ "$(grep -c '"format"' "$scratch/trim-two.jsonl") $(grep -c '"phase"' "$scratch/trim-two.jsonl")" = "2 4" ] ||
  bad "trim of a format-2 trace did not keep both headers and both lines of each call: $(cut -c1-60 "$scratch/trim-two.jsonl")"
expect 0 "^seq 5 .*returned 0$" trace dump "$scratch/trim-two.jsonl"
run trace trim "$crash" --seq 1-9 >"$scratch/trim-crash.jsonl"
grep -q "crash-2.jsonl:7: cut here, 6 whole lines read" "$scratch/err" || bad "trim of a cut trace does not warn: $(cat "$scratch/err")"
cmp -s "$scratch/trim-crash.jsonl" <(head -n 6 "$crash") || bad "trim of a cut trace is not its whole lines"
# With --json too the trimmed trace is a trace: every line valid against the trace's schema.
# (the shipped sample's, since the schema is written for the traces the proxy writes now).
run --json trace trim "$sample" --seq 1-3 >"$scratch/trim-json.jsonl"
run trace trim "$sample" --seq 1-3 | cmp -s - "$scratch/trim-json.jsonl" || bad "trim writes otherwise with --json"
/usr/bin/python3 -c '
import json, sys, jsonschema
valid = jsonschema.Draft202012Validator(json.load(open(sys.argv[1]))).is_valid
lines = open(sys.argv[2], encoding="utf-8").read().splitlines()
assert len(lines) >= 4 and all(valid(json.loads(line)) for line in lines), lines' "$schemas/trace.schema.json" \
  "$scratch/trim-json.jsonl" || bad "trim --json does not write a valid trace"


# A full disk: trim says so and fails (straight under Wine, since wine-exec
# takes the program's output into a file of its own).
WINEPREFIX=${WINEPREFIX:-$(dirname "$wine_exec")/../build/wine-prefix} WINEDEBUG=-all \
  /usr/lib/wine/wine64 "$host" trace trim "$one" --seq 1-29 >/dev/full 2>"$scratch/err"
got=$?
[ "$got" = 1 ] && grep -q "cannot write to standard output" "$scratch/err" ||
  bad "trim to a full disk exited $got: $(cat "$scratch/err")"

# The shipped sample and a trace of 16 threads, whatever format the proxy writes.
expect 0 ": ([0-9]+) calls, 0 never returned" trace stats "$sample"
sample_calls=$(run trace stats "$sample" | sed -n '1s/.*: \([0-9]*\) calls,.*/\1/p')
[ "$(lines '^seq [0-9]+ ' trace dump "$sample")" = "$sample_calls" ] || bad "dump of the sample does not show its $sample_calls calls"
expect 0 "aligned by content: $sample_calls agree, 0 part" trace diff "$sample" "$sample" --align content
run trace trim "$sample" --request 1007 >"$scratch/sample-1007.jsonl"
expect 0 " 0 different, 0 skipped" replay "$scratch/sample-1007.jsonl"

threads_trace=$scratch/threads.jsonl
made=$(DEZARIZ_TRACE_TARGET=$(winpath "$bin/dezariz.dll") DEZARIZ_TRACE_FILE=$(winpath "$threads_trace") \
  "$wine_exec" "$bin/trace_threads.exe" "$(winpath "$bin/trace/dezariz.dll")" "$(winpath "$bin/dezariz.dll")" 16 100) ||
  bad "trace_threads: answers differ through the proxy"
shape trace-stats trace stats "$threads_trace" --top 5
json_holds "stats of 16 threads" "r['calls'] == $made and r['never_returned'] == 0 and len(r['by_thread']) >= 16 and sum(t['calls'] for t in r['by_thread']) == $made and r['warnings'] == []"
[ "$(lines '^seq [0-9]+ ' trace dump "$threads_trace")" = "$made" ] || bad "dump of 16 threads does not show its $made calls"
shape trace-dump trace dump "$threads_trace" --request 1005
json_holds "dump of 16 threads, request 1005" 'r["calls_shown"] > 0 and all(c["request"] == 1005 and c["answer"] and c["answer"][0]["key"] > 0 for c in r["calls"]) and sorted(c["seq"] for c in r["calls"]) == [c["seq"] for c in r["calls"]]'
expect 0 "aligned by seq: $made agree, 0 part" trace diff "$threads_trace" "$threads_trace"
run trace trim "$threads_trace" --request 1007 >"$scratch/threads-1007.jsonl"
expect 0 " 0 different, 0 skipped" replay "$scratch/threads-1007.jsonl"
run trace trim "$threads_trace" --seq 100-300 >"$scratch/threads-seq.jsonl"
expect 0 "^201 calls against .*: 201 same, 0 different, 0 skipped" replay "$scratch/threads-seq.jsonl" "${with[@]}"
expect 1 "only in A" trace diff "$threads_trace" "$scratch/threads-seq.jsonl"

# Bounded memory: a trace ten times as long, and one whose first call never
# returned (which holds up the calls after it, up to the reorder window),
# cost stats no more memory than a short one, give or take.
/usr/bin/python3 - "$scratch" <<'PY'
import json, sys
def line(d):
    return json.dumps(d, separators=(",", ":")) + "\n"
def write(path, calls, hung):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(line({"format": "dezariz-trace-2", "load": 1, "process_id": 7, "ansi_code_page": 1252,
                      "proxy_version": "1.1.0", "target": "C:\\Driver\\dezariz-real.dll", "target_file_version": None,
                      "target_product_version": None, "target_build_id": None}))
        seq = 0
        if hung:
            seq = 1
            f.write(line({"seq": 1, "phase": "begin", "load": 1, "thread": 9, "start_us": 1, "request": 1003,
                          "model_id": 8742, "in": {"size": 32, "library_path": "C:\\q.dll", "printer_handle": False},
                          "out_before": "00" * 104}))
        for i in range(calls):
            seq += 1
            f.write(line({"seq": seq, "phase": "begin", "load": 1, "thread": 10 + i % 16, "start_us": 10 * seq,
                          "request": 1007, "model_id": 8742, "in": ["KTPaperTrayConfiguration", "1TrayModule"],
                          "out_before": "00000000"}))
            f.write(line({"seq": seq, "phase": "end", "thread": 10 + i % 16, "end_us": 10 * seq + 3,
                          "out_after": "fb2a0000", "returned": 11003}))
write(sys.argv[1] + "/short.jsonl", 20000, False)
write(sys.argv[1] + "/long.jsonl", 100000, False)
write(sys.argv[1] + "/hung.jsonl", 100000, True)
PY
peak() {  # peak TRACE: the host's peak resident KiB for trace stats --json, its output in $scratch/out
  WINEPREFIX=${WINEPREFIX:-$(dirname "$wine_exec")/../build/wine-prefix} WINEDEBUG=-all /usr/bin/time -f %M \
    -o "$scratch/peak" /usr/lib/wine/wine64 "$host" --json trace stats "$1" >"$scratch/out" 2>"$scratch/err" ||
    bad "stats of $1 failed: $(cat "$scratch/err")"
  cat "$scratch/peak"
}
short=$(peak "$scratch/short.jsonl")
long=$(peak "$scratch/long.jsonl")
json_holds "stats of 100000 calls" 'r["calls"] == 100000 and r["never_returned"] == 0'
hung=$(peak "$scratch/hung.jsonl")
json_holds "stats of 100000 calls behind one that never returned" 'r["calls"] == 100001 and r["never_returned"] == 1 and r["by_request"][0]["request"] == 1003 and (r["first_seq"], r["last_seq"]) == (1, 100001)'
echo "peak resident KiB for trace stats: 20000 calls $short, 100000 calls $long, 100000 behind a hung call $hung (bound: the first + 32768)"
[ "$long" -lt $((short + 32768)) ] && [ "$hung" -lt $((short + 32768)) ] ||
  bad "trace stats' memory grows with the trace: $short KiB for 20000 calls, $long and $hung KiB for 100000"
expect 0 '^seq 1  thread 9 .*request 1003 .*NEVER RETURNED$' trace dump "$scratch/hung.jsonl" --request 1003

# Help, and refusals: one line on stderr, exit 2.
for args in "trace --help" "help trace" "trace dump --help" "help trace stats" "trace diff -h"; do
  out=$(run $args); got=$?
  [ "$got" = 0 ] && grep -q "^usage: dezariz-host .*trace" <<<"$out" || bad "'$args' exited $got or printed no usage"
done
grep -q "^    trim " <<<"$(run trace --help)" || bad "trace --help does not list its verbs"
# Each verb's example runs as its help prints it, from the source folder.
for verb in dump stats diff trim; do
  example=$(run trace "$verb" --help | sed -n '/^example:/{n;s/^  //p;}')
  [[ $example == "tools/host trace $verb "* ]] || bad "trace $verb --help's example is '$example'"
  (cd "$here/../.." && eval "$example") >/dev/null 2>&1 || bad "trace $verb --help's example fails: $example"
done
grep -q "^usage: .* trace dump TRACE" <<<"$(run trace dump --help)" || bad "trace dump --help is not the verb's help"
while IFS='|' read -r pattern args; do
  [ -z "$pattern" ] && continue
  eval "set -- $args"
  run "$@" >/dev/null; got=$?
  [ "$got" = 2 ] || bad "'$args' exited $got, expected 2"
  [ "$(wc -l <"$scratch/err")" = 1 ] && grep -qE -- "$pattern" "$scratch/err" ||
    bad "'$args' said '$(cat "$scratch/err")', expected one line /$pattern/"
done <<EOF_CASES
trace needs a verb|trace
unknown verb 'frob'|trace frob
trace dump needs a trace file|trace dump
unexpected argument 'c'|trace diff a b c
trace diff needs two trace files|trace diff a
'5-2' is not a seq or a range|trace dump '$one' --seq 5-2
--align 'line' is neither seq nor content|trace diff a b --align line
trace trim needs either --seq A-B or --request N|trace trim '$one'
trace trim needs either --seq A-B or --request N|trace trim '$one' --seq 1 --request 2
--top '1001' is not a number from 0 to 1000|trace stats '$one' --top 1001
trace dump: unexpected argument 'extra' beside --help|trace dump --help extra
EOF_CASES

[ $fail -eq 0 ] && echo "ok: trace dump, stats, diff and trim read both formats, decode, align, and trim to traces that replay"
exit $fail
