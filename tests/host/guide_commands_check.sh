#!/usr/bin/env bash
# Runs every host command that docs/host.md shows, as printed there (from the
# source folder, through tools/host, with the environment it sets before it),
# and fails on any that does not exit 0 or that prints nothing; and its schema
# checks (python3), which must exit 0, the trace's line by line also failing
# on a broken trace. Lines joined by a trailing backslash are one command;
# a '#' comment after it is dropped; Z:\tmp stands for a scratch folder. A
# pipeline or redirection is run as written, in the scratch folder's place.
# Usage: guide_commands_check.sh SOURCE_DIR
set -u
source=$1
guide=$source/docs/host.md
scratch=$(mktemp -d "${TMPDIR:-/tmp}/dezariz-guide-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
winscratch="Z:$(sed 's|/|\\\\|g' <<<"$scratch")"

# The commands of the guide's sh blocks, one a line.
commands=$(awk '
  /^```sh$/ {block = 1; next}
  /^```$/ {block = 0; next}
  block {
    line = $0
    sub(/^\$ /, "", line)
    if (joined != "") line = joined " " line
    if (line ~ /\\$/) {sub(/[[:space:]]*\\$/, "", line); joined = line; next}
    joined = ""
    sub(/[[:space:]]+#[[:space:]].*$/, "", line)
    gsub(/^[[:space:]]+/, "", line)
    print line
  }' "$guide" | grep -E '^(DEZARIZ_TRACE_[A-Z]+=[^ ]+ +)*tools/host |^python3 ')
[ -n "$commands" ] || bad "no tools/host command found in $guide"

count=0
mkdir -p "$scratch/pictures"
while IFS= read -r command; do
  count=$((count + 1))
  run=${command//Z:\\tmp/$winscratch}
  run=${run//query.json/$scratch/query.json}
  out=$(cd "$source" && bash -c "$run" 2>&1); got=$?
  [ "$got" = 0 ] || bad "'$command' exited $got: $(head -c 400 <<<"$out")"
  [ -n "$out" ] || [[ $command == *'>'* ]] || [[ $command == python3* ]] || bad "'$command' printed nothing"
  if [[ $command == python3*trace.schema.json* ]]; then
    # The trace's check must be able to fail: a line of the wrong shape.
    sed '2s/"seq":1,/"seq":"one",/' "$source/tests/trace/samples/session.jsonl" >"$scratch/broken.jsonl"
    out=$(cd "$source" && bash -c "${run//tests\/trace\/samples\/session.jsonl/$scratch/broken.jsonl}" 2>&1); got=$?
    [ "$got" = 1 ] && grep -q "^line 2: " <<<"$out" || bad "'$command' on a broken trace exited $got: $(head -c 300 <<<"$out")"
  fi
done <<<"$commands"
[ -s "$scratch/printer.png" ] || bad "the guide's picture command wrote no PNG"
[ $fail -eq 0 ] && echo "ok: the $count host commands docs/host.md shows run as printed"
exit $fail
