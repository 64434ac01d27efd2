#!/usr/bin/env bash
# Runs every host command against the built module: answers that read right,
# JSON that has its documented shape, help, and the refusals (one line on
# stderr, the documented exit code).
# usage: host_commands_check.sh WINE-EXEC HOST-EXE SCHEMA-DIR SAMPLES
set -u
wine_exec=$1 host=$2 schemas=$3 samples=$4
bin=$(dirname "$host")
here=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
run() { "$wine_exec" "$host" "$@" 2>"$scratch/err"; }

expect() {  # expect EXIT PATTERN ARGS...: exit code, and a line of stdout or stderr matching
  local want=$1 pattern=$2; shift 2
  local out; out=$(run "$@"); local got=$?
  [ "$got" = "$want" ] || bad "'$*' exited $got, expected $want"
  grep -qE -- "$pattern" <<<"$out"$'\n'"$(cat "$scratch/err")" || bad "'$*' printed nothing matching /$pattern/"
}
shape() {  # shape COMMAND ARGS...: --json output has the command's documented shape
  local command=$1; shift
  run --json "$command" "$@" >"$scratch/out"
  local got=$?
  [ "$got" = 0 ] || [ "${SHAPE_EXIT:-0}" = "$got" ] || bad "'--json $command $*' exited $got: $(cat "$scratch/err")"
  /usr/bin/python3 "$here/check_json_schema.py" "$schemas" "$command" <"$scratch/out" ||
    bad "'--json $command $*' does not validate against $command.schema.json"
  # The schema alone, as a plain validator reads it: Debian's command line,
  # and the check again under another jsonschema when PATH has one.
  /usr/bin/python3 -m jsonschema -i "$scratch/out" "$schemas/$command.schema.json" >"$scratch/plain" 2>&1 ||
    bad "'--json $command $*' does not validate with python3 -m jsonschema: $(head -c 300 "$scratch/plain")"
  if [ -n "$other_python" ]; then
    "$other_python" "$here/check_json_schema.py" "$schemas" "$command" <"$scratch/out" >"$scratch/plain" 2>&1 ||
      bad "'--json $command $*' does not validate under $other_python: $(head -c 300 "$scratch/plain")"
  fi
}
other_python=$(command -v python3)
if [ "$(realpath "$other_python")" = "$(realpath /usr/bin/python3)" ] || ! "$other_python" -c 'import jsonschema' 2>/dev/null; then
  other_python=
fi

library=$bin/qdpscssx.dll
with_tray=$samples/with-tray-module.txt

# Answers, as people read them.
expect 0 "feature mask \(1001\) +0x08292E7C +0x08292E7C +0" models
expect 0 "answer +8741" query 1 --in "Veltra 7720N"
expect 0 '"QDHardDisk"' query 400 --model 8741
expect 0 '"key": 12603' query 1004
expect 0 '"bytes_written": 0' --json query 108
expect 0 "bitmap \(1007\) +11002" picture KTPaperTrayConfiguration=None
expect 0 "string table +1040" resources
expect 0 "Software" strings
expect 0 "file version +\"0\.3\.1281\.4208\"" version
expect 0 "^dezariz-host [0-9]+\.[0-9]+\.[0-9]+$" --version
expect 0 "version block file version 0\.3\.1281\.4208, product version 4\.2\.8\.37; build id [0-9a-f]+" --version
expect 0 "^  --version +this program's version" --help
run --json --version >"$scratch/out" || bad "'--json --version' failed: $(cat "$scratch/err")"
/usr/bin/python3 "$here/check_json_schema.py" "$schemas" program-version <"$scratch/out" ||
  bad "'--json --version' does not validate against program-version.schema.json"
grep -q '"file_version": "0.3.1281.4208"' "$scratch/out" || bad "'--json --version' does not give the file version: $(cat "$scratch/out")"
expect 0 "found 4 options" session --library "$library" --description "$with_tray"

# Request codes as query reads them: negative, hex, after --; unknown codes are asked too.
expect 0 "^request +-1$" query -1
expect 0 "^bytes written +0$" query -- -1
expect 0 "^request +102$" query 0x66
expect 0 "^answer +0$" query 0 --in -7
expect 0 '"bytes_written": 0' --json query 9999
# The highest model identifier reaches the module, which knows no model by it; one more is refused.
expect 0 "^model +65535$" query 102 --model 65535
expect 0 "^answer +0$" query 102 --model 0xFFFF

# One spelling of no answer in text, one rule in JSON: null for none, "" for an empty text.
expect 0 "^model by name \(1\) +8741 +8742 +\(none\) *$" models
expect 1 "^community name +\"\"$" autoconfig --library "$bin/option-library-no-string/qdpscssx.dll" --description "$with_tray"
run --json autoconfig --library "$bin/option-library-no-string/qdpscssx.dll" --description "$with_tray" | python3 -c '
import json, sys
r = json.load(sys.stdin)
assert r["community_name"] == "" and r["library_file_name"] == "qdpscssx.dll", r' || bad "an empty text is not \"\" in JSON"
run --json models | python3 -c '
import json, sys
m = json.load(sys.stdin)
assert m[2]["model_by_name"] is None and m[2]["pair1_text"] == "", m[2]' || bad "models: no answer is not null or an empty text is not \"\""
for args in models "query 108" "query 1006 --in 4" "autoconfig --library $library --model 1234" \
            "session --library Z:\\no\\such.dll" "picture KTPaperTrayConfiguration=Nope"; do
  spelled=$(eval "run $args" | grep -nE '\(null\)|\(empty\)|\(not reported\)|\bnull\b|  -( |$)')
  [ -z "$spelled" ] || bad "'$args' spells no answer otherwise than (none): $spelled"
done

# One schema per command (per verb, as COMMAND-VERB, for a command made of
# verbs), program-version for --json --version, and the tracing proxy's
# trace (tests/trace checks it), which trace trim writes too.
verbs_of() { run "$1" --help | sed -n 's/^    \([a-z]*\)  .*/\1/p' | grep -vx "$([ "$1" = trace ] && echo trim)"; }
commands=$({ for c in $(run --help | sed -n '/^commands:/,/^$/p' | awk '/^  [a-z]/ { print $1 }'); do
               v=$(verbs_of "$c"); [ -n "$v" ] && printf "$c-%s\n" $v || echo "$c"; done
             echo program-version; echo trace; } | sort -u)
schemas_present=$(cd "$schemas" && ls -- *.schema.json | sed 's/\.schema\.json$//' | sort)
[ -n "$commands" ] && [ "$commands" = "$schemas_present" ] ||
  bad "commands [$(echo $commands)] and schemas [$(echo $schemas_present)] differ"

# Every command's JSON against its documented shape (gallery needs a display:
# tools/test.d/dialog-gallery checks it).
shape models
# Every request the host decodes, as its help lists them, and codes it does not.
requests=$(run query --help | sed -n '/decodes the answers of/,/and asks any other code/p' | grep -E '^ +[0-9]' | tr -s ' \n' ' ')
[ "$(wc -w <<<"$requests")" -ge 20 ] || bad "query --help lists no request codes: '$requests'"
for request in $requests -1 -2147483648 9999 0x7FFFFFFF; do
  case $request in
    0) in=(--in 1003) ;; 1) in=(--in "Veltra 7720N") ;; 3|4|601) in=(--in KTPaperTrayConfiguration) ;;
    7) in=(--in "KTPaperTrayConfiguration,None") ;; 1003) in=(--in "$library") ;; 1006) in=(--in 26) ;;
    1007) in=(--in KTPaperTrayConfiguration=1TrayModule) ;; *) in=() ;;
  esac
  shape query "$request" "${in[@]}"
done
shape picture KTPaperTrayConfiguration=1TrayModule --png "$(winpath "$scratch/p.png")"
shape autoconfig --library "$library" --description "$with_tray"
shape session --library "$library" --description "$with_tray" --png "$(winpath "$scratch/s.png")"
shape resources
shape strings
shape version
shape images "$(winpath "$scratch/images")"
python3 - "$scratch/out" <<'PY' || bad "images --json lists no pictures"
import json, sys
assert json.load(open(sys.argv[1]))["count"] > 150
PY
run --json query 1004 | python3 -c '
import json, sys
r = json.load(sys.stdin)
assert r["request"] == 1004 and r["model_id"] == 8742 and 12603 in [row["key"] for row in r["answer"]], r' || bad "query 1004 --json data"

# A library path outside ASCII reaches the module in its code page: the same
# four pairs through request 1003 and autoconfig, and UTF-8 JSON.
mkdir -p "$scratch/opzioni è" && cp "$library" "$scratch/opzioni è/" && cp "$bin/qdpscssx.txt" "$scratch/opzioni è/"
accented=$(winpath "$scratch/opzioni è/qdpscssx.dll")
run --json query 1003 --in "$accented" | python3 -c '
import json, sys
r = json.loads(sys.stdin.buffer.read().decode("utf-8"))
assert r["answer"]["pair_count"] == 4 and "opzioni è" in r["in"], r' || bad "query 1003 with an accented path"
run --json autoconfig --library "$accented" | python3 -c '
import json, sys
r = json.loads(sys.stdin.buffer.read().decode("utf-8"))
assert r["pair_count"] == 4 and "opzioni è" in r["library_path"], r' || bad "autoconfig with an accented path"

# Help: the whole tool and each command, without the module's answers.
for args in --help -h help "help query" "query --help" "models --help" "autoconfig -h"; do
  out=$(run $args); got=$?
  [ "$got" = 0 ] || bad "'$args' exited $got"
  grep -q "^usage: dezariz-host" <<<"$out" || bad "'$args' printed no usage"
  grep -q "feature mask" <<<"$out" && bad "'$args' ran the command instead of its help"
done
grep -q "^example:" <<<"$(run query --help)" || bad "query --help gives no example"
run query --help | tr -s "\n " " " | grep -qE "decimal .*hex after 0x .*negative" || bad "query --help does not say which number forms it reads"
columns=$(run --help | sed -n '/^commands:/,/^$/p' | grep -E '^  [a-z]' | awk '{ print index($0, $2) }' | sort -u | wc -l)
[ "$columns" = 1 ] || bad "the overview's summaries start in $columns different columns"

# Refusals: one line on stderr each, exit 2 for bad input, 1 for a failure at run time.
printf 'MemorySizeInMByte = !fail 7\n' >"$scratch/failing.txt"
no_display=$scratch/gallery-under-null
while IFS='|' read -r want pattern args; do
  [ -z "$want" ] && continue
  eval "set -- $args"
  run "$@" >/dev/null; got=$?
  lines=$(wc -l <"$scratch/err")
  [ "$got" = "$want" ] || bad "'$args' exited $got, expected $want"
  [ "$lines" = 1 ] || bad "'$args' wrote $lines lines on stderr, expected one: $(cat "$scratch/err")"
  grep -qE -- "$pattern" "$scratch/err" || bad "'$args' said '$(cat "$scratch/err")', expected /$pattern/"
done <<EOF_CASES
2|unknown command 'frobnicate'|frobnicate
2|no command given|--json
2|unknown option '--frob'|--frob models
2|unknown option '--frob'|models --frob
2|unexpected argument 'extra'|models extra junk
2|unexpected argument 'x'|version x
2|--json given twice|--json models --json
2|--module given twice|--module a.dll --module b.dll models
2|--png given twice|picture --png a.png --png b.png
2|--version given twice|--version --version
2|unexpected argument 'models' beside --version|--version models
2|unexpected argument 'extra' beside --help|query --help extra
2|unexpected argument '1003' beside -h|query 1003 -h
2|unexpected argument 'models' after --help|--help models
2|not a request code|query seven
2|'2147483648' is not a request code|query 2147483648
2|'-2147483649' is not a request code|query -2147483649
2|'18446744073709551615' is not a request code|query 18446744073709551615
2|'9223372036854775808' is not a request code|query 9223372036854775808
2|not a model identifier|query 102 --model 18446744073709551617
2|query 0: --in must be a request code, not '0x'|query 0 --in 0x
2|unexpected argument '--in'|query 0 -- --in 1
2|query: --in has characters the ANSI code page cannot hold|query 1 --in 'Ω☃'
2|autoconfig: --library has characters|autoconfig --library 'Z:\\☃.dll'
2|autoconfig: --description has characters|autoconfig --library x --description '☃.txt'
2|session: --product has characters|session --library x --product '☃'
2|picture: '☃=1' has characters|picture '☃=1'
2|malformed setting '--model'|picture -- --model
2|'a=b,c=d' holds more than one setting|picture a=b,c=d
2|--in must be FIRST,SECOND, not 'KTPaperTrayConfiguration'|query 7 --in KTPaperTrayConfiguration
2|--in must be the buffer capacity in bytes, 0 to 4096, not '4097'|query 1006 --in 4097
2|needs --in|query 4
2|--in needs a value|query 0 --in
2|--in given twice|query 0 --in 1 --in 2
2|reads no --in|query 102 --in 5
2|not a model identifier|query 102 --model 65536
2|not a model identifier|query 102 --model 0x10000
2|not a model identifier|query 102 --model 74278
2|not a model identifier|autoconfig --library x --model -1
2|not a model identifier|picture --model 8742x
2|malformed setting 'KTPaperTrayConfiguration'|picture KTPaperTrayConfiguration
2|malformed setting|query 1007 --in =None
2|--library PATH is required|autoconfig
2|--library PATH is required|session
2|help: unexpected argument|help query extra
1|cannot load module .*error 126 \(|--module 'Z:\\no\\such\\module.dll' models
1|cannot load module .*error 193 \(Bad EXE format for Z:.*query\.schema\.json\)$|--module '$(winpath "$schemas/query.schema.json")' models
1|option library .* cannot be loaded: error 193 \([^%]*query\.schema\.json[^%]*\)$|autoconfig --library '$(winpath "$schemas/query.schema.json")'
1|has no OupmFunction export|--module '$(winpath "$library")' models
1|cannot create folder .*error 3 \(|images 'Z:\\no\\such\\parent\\dir'
1|cannot write .*error 3 \(|picture KTPaperTrayConfiguration=1TrayModule --png 'Z:\\no\\such\\dir\\p.png'
1|paints nothing|gallery '$(winpath "$no_display")'
1|option library .* not found: error 3 \(|autoconfig --library 'Z:\\no\\such\\qdpscssx.dll'
1|printer description .* not found|autoconfig --library '$library' --description 'Z:\\no\\such.txt'
1|has no export KTZADC_GetValueString|autoconfig --library '$bin/option-library-no-string/qdpscssx.dll' --description '$with_tray'
1|failed with code 7|autoconfig --library '$library' --description '$scratch/failing.txt'
1|model 1234 has no option library|autoconfig --library '$library' --model 1234
1|serves no model named|session --library '$library' --product Nope
1|session found no options: option library .* not found: error 3 \(|session --library 'Z:\\no\\such\\qdpscssx.dll'
1|session found no options: .*has no export KTZADC_GetValueString|session --library '$bin/option-library-no-string/qdpscssx.dll' --description '$with_tray'
1|session found no options: .*failed with code 7|session --library '$library' --description '$scratch/failing.txt'
EOF_CASES
[ -e "$no_display" ] && bad "gallery under the null driver wrote $no_display"

[ $fail -eq 0 ] && echo "ok: every host command answers in text and in its documented JSON, help, and each refusal in one line"
exit $fail
