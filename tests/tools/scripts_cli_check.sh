#!/usr/bin/env bash
# Every script in tools/ and tools/test.d/ takes -h and --help (usage on
# stdout, exit 0) and refuses an unknown argument with one line on stderr and
# exit 2, both before it builds or runs anything: the build tools, the package
# tools and Xvfb are shims here that note any call.
# usage: scripts_cli_check.sh SOURCE-DIR
set -u
root=$1
fail=0
bad() { echo "FAIL: $*"; fail=1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
for tool in cmake ctest ninja apt-get dpkg-query xvfb-run clang++ g++ python3; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 0\n' "$tool" "$scratch" >"$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done

# The scripts that do not follow the rule yet, each with its reason; a
# script's line goes once it follows the rule.
declare -A exceptions=()
# tools/host hands every argument to the host: --help is the host's overview
# and an unknown option the host's own one-line refusal (exit 2).
passthrough=tools/host

checked=0
cd "$root" || exit 1
for script in tools/* tools/test.d/*; do
  [ -f "$script" ] && [ -x "$script" ] || continue
  [ -n "${exceptions[$script]:-}" ] && { echo "skipped: $script (${exceptions[$script]})"; continue; }
  checked=$((checked + 1))
  for help in -h --help; do
    rm -f "$scratch/calls"
    out=$(PATH=$scratch/bin:$PATH "$script" "$help" 2>"$scratch/err"); got=$?
    [ "$got" = 0 ] || bad "'$script $help' exited $got: $(cat "$scratch/err")"
    if [ "$script" = "$passthrough" ]; then
      grep -q '^usage: ' <<<"$out" || bad "'$script $help' printed no usage: $out"
      continue
    fi
    [[ $out == "usage: $script"* ]] || bad "'$script $help' does not begin with 'usage: $script': $(head -n 1 <<<"$out")"
    [ -s "$scratch/err" ] && bad "'$script $help' wrote on stderr: $(cat "$scratch/err")"
    [ -f "$scratch/calls" ] && bad "'$script $help' ran: $(cat "$scratch/calls")"
  done
  rm -f "$scratch/calls"
  PATH=$scratch/bin:$PATH "$script" --no-such-option >/dev/null 2>"$scratch/err"; got=$?
  [ "$got" = 2 ] || bad "'$script --no-such-option' exited $got, expected 2"
  lines=$(wc -l <"$scratch/err")
  [ "$lines" = 1 ] || bad "'$script --no-such-option' wrote $lines lines on stderr: $(cat "$scratch/err")"
  if [ "$script" = "$passthrough" ]; then
    grep -qF "'--no-such-option'" "$scratch/err" || bad "the host did not name the option: $(cat "$scratch/err")"
    continue
  fi
  want="$script: unknown argument '--no-such-option' (try $script --help)"
  [ "$(cat "$scratch/err")" = "$want" ] || bad "'$script --no-such-option' said '$(cat "$scratch/err")', expected '$want'"
  [ -f "$scratch/calls" ] && bad "'$script --no-such-option' ran: $(cat "$scratch/calls")"
done
# Options given twice are refused by name, as the host refuses them, and a
# command's --help is that command's usage alone.
while IFS='|' read -r want pattern args; do
  [ -z "$want" ] && continue
  read -ra words <<<"$args"
  rm -f "$scratch/calls"
  out=$(PATH=$scratch/bin:$PATH "${words[@]}" 2>"$scratch/err"); got=$?
  [ "$got" = "$want" ] || bad "'$args' exited $got, expected $want"
  grep -qE -- "$pattern" <<<"$out"$'\n'"$(cat "$scratch/err")" || bad "'$args' printed nothing matching /$pattern/"
  [ -f "$scratch/calls" ] && bad "'$args' ran: $(cat "$scratch/calls")"
done <<'EOF_CASES'
2|^tools/test: --quick given twice|tools/test --quick --quick
2|^tools/gallery: --module given twice|tools/gallery --module a.dll --module b.dll
2|^tools/gallery: --pseudo and --module both name a module|tools/gallery --pseudo --module b.dll
0|^usage: tools/l10n check \[--no-fit\]|tools/l10n check --help
0|^usage: tools/l10n new LL |tools/l10n new -h
EOF_CASES
out=$(tools/l10n stats --help)
grep -q 'tools/l10n new' <<<"$out" && bad "'tools/l10n stats --help' prints every command's usage: $out"
[ "$checked" -ge 8 ] || bad "only $checked scripts found in $root/tools"
[ $fail -eq 0 ] && echo "ok: $checked scripts give their help and refuse an unknown argument in one line"
exit $fail
