#!/usr/bin/env bash
# tools/wine-exec as the suites rely on it: anything that is not a PE image
# refused in one line and a failing exit; every byte of output and the exit
# code handed back, short runs and long ones, and under load (RUNS runs at
# -j twice the cores, with --load as many busy loops as cores beside them);
# output shown while a program hangs, and after a signal stopped it; the
# program gone when wine-exec is killed outright.
# usage: wine_exec_check.sh WINE_EXEC PROBE [RUNS [--load]]
set -u
wine_exec=$1 probe=$2 runs=${3:-300} load=${4:-}
fail=0
bad() { echo "FAIL: $*"; fail=1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine-exec-check.XXXXXX")
busy=()
cleanup() {
  [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# Not Windows programs: each refused, in one line that names it, before Wine runs.
printf '#!/bin/sh\nexit 0\n' >"$scratch/script.exe" && chmod +x "$scratch/script.exe"
printf 'MZ' >"$scratch/stub.exe"
: >"$scratch/empty.exe"
head -c 512 /dev/zero >"$scratch/zeros.exe"
mkdir "$scratch/folder.exe"
for thing in /bin/true "$scratch/script.exe" "$scratch/stub.exe" "$scratch/empty.exe" "$scratch/zeros.exe" \
             "$scratch/folder.exe" "$scratch/missing.exe" python3; do
  "$wine_exec" "$thing" >"$scratch/out" 2>"$scratch/err"; got=$?
  [ "$got" -ne 0 ] || bad "'$thing' was not refused (exit 0)"
  [ "$(wc -l <"$scratch/err")" = 1 ] && grep -qF "wine-exec: $thing" "$scratch/err" ||
    bad "'$thing': the refusal is not one line naming it: $(cat "$scratch/err")"
  [ -s "$scratch/out" ] && bad "'$thing' printed on stdout: $(cat "$scratch/out")"
done

# expect NAME CODE STDOUT STDERR -- ARGS...: one run and exactly what it hands back
expect() {
  local name=$1 code=$2 want_out=$3 want_err=$4
  shift 5
  "$wine_exec" "$probe" "$@" >"$scratch/out" 2>"$scratch/err"
  local got=$?
  [ "$got" = "$code" ] || bad "$name: exit code $got, expected $code"
  [ "$(cat "$scratch/out"; echo .)" = "$want_out." ] || bad "$name: stdout is '$(head -c 200 "$scratch/out")'"
  [ "$(cat "$scratch/err"; echo .)" = "$want_err." ] || bad "$name: stderr is '$(head -c 200 "$scratch/err")'"
}
expect "nothing written" 0 "" "" -- 0 0 1
silent="wine-exec: ${probe##*/} exited"
expect "a failure that writes nothing, said so" 5 "" \
  "$silent 5 without writing a byte (WINEDEBUG=err+all shows what Wine says)"$'\n' -- 5 0 1
again="$silent 1 without writing a byte, as Wine has ended programs under load; running it once more"
expect "status 1 without a byte, run once more" 1 "" \
  "$again"$'\n'"$silent 1 without writing a byte (WINEDEBUG=err+all shows what Wine says)"$'\n' -- 1 0 1
expect "two lines, exit 3" 3 $'one\ntwo\n' $'err:one\nerr:two\n' -- 3 0 1 one two
expect "the highest exit code" 255 $'x\n' $'err:x\n' -- 255 0 1 x
expect "a CR inside a line stays" 0 $'a\rb\n' $'err:a\rb\n' -- 0 0 1 $'a\rb'
line=0123456789abcdefghijklmnopqrstuvwxyz-0123456789
many=$(for _ in $(seq 4000); do echo "$line"; done)
expect "190 KB on each stream" 1 "$many"$'\n' "${many//$line/err:$line}"$'\n' -- 1 0 4000 "$line"
# Past a second the followers hand the output on instead.
expect "a run of 1.5 s" 4 $'slow\n' $'err:slow\n' -- 4 1500 1 slow
# Output that cannot be written (a full drive) fails the run with exit 1 and
# a word on stderr, whether handed on at the end (short text, long text: the
# shell's printf and sed) or while the program runs.
for args in "0 0 1 short" "0 0 4000 $line" "0 1500 1 slow"; do
  # shellcheck disable=SC2086  # the words of the case
  "$wine_exec" "$probe" $args >/dev/full 2>"$scratch/err"; got=$?
  [ "$got" = 1 ] && grep -q "^wine-exec: .*output could not all be written" "$scratch/err" ||
    bad "output to a full drive ($args) exited $got: $(head -c 300 "$scratch/err")"
done

# wait_for FILE TEXT: true once FILE holds TEXT, within 20 s
wait_for() {
  local _
  for _ in $(seq 200); do
    grep -qF "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# A program that hangs: its output is there while it runs, and a signal stops it
# with what it wrote handed on and said so.
"$wine_exec" "$probe" 0 60000 1 hanging-run >"$scratch/out" 2>"$scratch/err" &
runner=$!
wait_for "$scratch/out" hanging-run || bad "a hanging program's output did not come while it ran"
kill -TERM "$runner"
wait "$runner"; got=$?
[ "$got" = 143 ] || bad "wine-exec stopped by SIGTERM exited $got, expected 143"
grep -qx "hanging-run" "$scratch/out" || bad "the stopped program's output is lost: $(cat "$scratch/out")"
grep -qx "wine-exec: stopped by SIGTERM before ${probe##*/} ended; its output so far is above" "$scratch/err" ||
  bad "no word of the stop on stderr: $(cat "$scratch/err")"

# Killed outright, wine-exec takes the program with it.
token=killed-run-$$-$RANDOM
"$wine_exec" "$probe" 0 60000 1 "$token" >"$scratch/out" 2>"$scratch/err" &
runner=$!
wait_for "$scratch/out" "$token" || bad "the program to be killed never printed"
kill -KILL "$runner"
wait "$runner" 2>/dev/null
left=1
for _ in $(seq 30); do
  # The pattern is written so that this grep's own command line does not match.
  grep -qla "${token%?}[${token: -1}]" /proc/[0-9]*/cmdline 2>/dev/null || { left=0; break; }
  sleep 0.1
done
[ $left -eq 0 ] || bad "the program outlived its wine-exec by more than 3 s"

# Under load: every run hands back exactly its own lines and exit code.
if [ "$load" = --load ]; then
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    busy+=($!)
  done
fi
one_run() {  # one_run I: a line saying what went wrong, nothing when all came back
  local i=$1 code=$(($1 % 7)) texts=() want_out="" want_err="" k text
  for ((k = 0; k <= i % 4; k++)); do
    text=run-$i-line-$k
    texts+=("$text")
    want_out+=$text$'\n'
    want_err+=err:$text$'\n'
  done
  "$wine_exec" "$probe" "$code" 0 1 "${texts[@]}" >"$scratch/load-$i.out" 2>"$scratch/load-$i.err"
  local got=$?
  [ "$got" = "$code" ] || echo "exit $i: $got, expected $code"
  [ "$(cat "$scratch/load-$i.out"; echo .)" = "$want_out." ] || echo "lost $i: stdout '$(cat "$scratch/load-$i.out")'"
  # wine-exec's own notice of a rerun (a run Wine ended silently) is no lost byte: counted apart.
  if grep -q "^$notice" "$scratch/load-$i.err"; then
    echo "rerun $i"
    sed -i "/^$notice/d" "$scratch/load-$i.err"
  fi
  [ "$(cat "$scratch/load-$i.err"; echo .)" = "$want_err." ] || echo "lost $i: stderr '$(cat "$scratch/load-$i.err")'"
}
notice="wine-exec: .* exited 1 without writing a byte, as Wine has ended programs under load; running it once more\$"
export -f one_run
export wine_exec probe scratch notice
jobs=$((2 * $(nproc)))
start=$SECONDS
seq "$runs" | xargs -P "$jobs" -n 1 bash -c 'one_run "$1"' one_run >"$scratch/load.log"
lost=$(grep -c '^lost' "$scratch/load.log")
wrong=$(grep -c '^exit' "$scratch/load.log")
reruns=$(grep -c '^rerun' "$scratch/load.log")
echo "$runs runs at -j $jobs${load:+ beside $(nproc) busy loops} in $((SECONDS - start)) s: $lost lost, $wrong wrong exit codes ($reruns run again after Wine ended them silently)"
[ "$lost" = 0 ] && [ "$wrong" = 0 ] || { head -n 20 "$scratch/load.log"; bad "runs under load lost output or exit codes"; }

[ $fail -eq 0 ] && echo "ok: wine-exec refuses what is not a PE image and hands back every byte and exit code"
exit $fail
