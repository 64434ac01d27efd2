#!/usr/bin/env bash
# Runs every host command that docs/host.md shows, as printed there (from the
# source folder, through tools/host), and fails on any that does not exit 0
# or that prints nothing. Lines joined by a trailing backslash are one command;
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
  }' "$guide" | grep -E '^tools/host ')
[ -n "$commands" ] || bad "no tools/host command found in $guide"

count=0
mkdir -p "$scratch/pictures"
while IFS= read -r command; do
  count=$((count + 1))
  run=${command//Z:\\tmp/$winscratch}
  run=${run//query.json/$scratch/query.json}
  out=$(cd "$source" && bash -c "$run" 2>&1); got=$?
  [ "$got" = 0 ] || bad "'$command' exited $got: $(head -c 400 <<<"$out")"
  [ -n "$out" ] || [[ $command == *'>'* ]] || bad "'$command' printed nothing"
done <<<"$commands"
[ -s "$scratch/printer.png" ] || bad "the guide's picture command wrote no PNG"
[ $fail -eq 0 ] && echo "ok: the $count host commands docs/host.md shows run as printed"
exit $fail
