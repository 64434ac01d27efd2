#!/usr/bin/env bash
# Two translators' deliverables, end to end, in a build of the whole tree in
# a scratch folder whose translations are an untranslated Spanish PO file
# (plain `tools/l10n new es`) and a German one with two texts translated:
#   - a German file with a dropped %s and a changed read-only text fails the
#     build, one FILE:LINE: line naming each entry;
#   - the good files build dezariz-es.dll and dezariz-de.dll; `cmake --install`
#     puts them beside dezariz.dll, stripped, with their debug files and debug
#     links, a build identifier each and a read-only .rsrc; the installed
#     package names both (dezariz_LANGUAGES, dezariz::module_LL), finds them
#     as components and refuses a language it lacks, naming those it has,
#     also in a folder without some or all language modules;
#   - the German file gone wrong after a good build leaves no module behind
#     for the install to ship;
#   - under Wine the installed host loads each installed module: string 24000
#     is its own language (3082, 1031), its dialogs are stored under it, and
#     the German module carries its translation and its own agreement
#     document, the Spanish one the Italian agreement.
# Usage: language_modules_test.sh CMAKE SOURCE_DIR WINE_EXEC
set -u
cmake=$1 source=$2 wine_exec=$3
py=/usr/bin/python3
objdump=x86_64-w64-mingw32-objdump
scratch=$(mktemp -d "${TMPDIR:-/tmp}/dezariz-language-modules.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

settings=STRINGTABLE/IDS_ADVANCED_DOCUMENT_SETTINGS
registry=STRINGTABLE/IDS_REGISTRY_KEY
good=$scratch/l10n bad_dir=$scratch/l10n-bad
mkdir -p "$good" "$bad_dir"
cp "$source"/resources/l10n/{it.po,it.mnemonic-clashes,dezariz.pot} "$good/"
for language in es de; do
  "$py" "$source/tools/l10n.d/translate.py" --dir "$good" new $language >/dev/null || { echo "FAIL: l10n new $language"; exit 1; }
done
# translate PO CTX=TEXT...: sets msgstr of each entry.
translate() {
  "$py" - "$@" <<'PY'
import os, sys
sys.path.insert(0, os.environ['L10N_TOOLS'])
import catalogue
path, texts = sys.argv[1], dict(arg.split('=', 1) for arg in sys.argv[2:])
po = catalogue.load(path)
for entry in po:
    if entry.msgctxt in texts:
        entry.msgstr = texts.pop(entry.msgctxt)
assert not texts, texts
catalogue.save(po, path)
PY
}
export L10N_TOOLS=$source/tools/l10n.d
translate "$good/de.po" "$settings=Erweiterte Einstellungen für %s" "IDD_COLOUR_BALANCE/CAPTION=Farbbalance"
printf 'Endbenutzer-Lizenzvertrag für den Druckertreiber\nBitte sorgfältig lesen.\n' >"$good/de.agreement.txt"
cp "$good"/* "$bad_dir/"
translate "$bad_dir/de.po" "$settings=Erweiterte Einstellungen" "$registry=Software\\Andere\\"

build=$scratch/build
configure() {
  "$cmake" -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEZARIZ_TRANSLATIONS_DIR="$1" -Wno-dev --log-level=WARNING >"$scratch/configure.log" 2>&1 \
    || { cat "$scratch/configure.log"; echo "FAIL: configure with $1"; exit 1; }
}

# The refused German file: the step that writes its texts fails, naming both entries by their lines.
configure "$bad_dir"
if "$cmake" --build "$build" --target dezariz_l10n_dezariz-de >"$scratch/bad.log" 2>&1; then
  bad "the German file with a dropped %s and a changed read-only text built"
fi
for ctx in $settings $registry; do
  line=$(grep -n -x "msgctxt \"$ctx\"" "$bad_dir/de.po" | cut -d: -f1)
  grep -q "^$bad_dir/de.po:$line: msgctxt \"$ctx\": " "$scratch/bad.log" || bad "the refusal does not name $ctx at de.po:$line"
done
! grep -q Traceback "$scratch/bad.log" || bad "the refusal is a traceback"
[ $fail -eq 0 ] || cat "$scratch/bad.log"

configure "$good"
"$cmake" --build "$build" --target dezariz dezariz-es dezariz-de dezariz-host qdpscssx_standin_full >"$scratch/build.log" 2>&1 \
  || { tail -40 "$scratch/build.log"; echo "FAIL: the build of the good files"; exit 1; }
prefix=$scratch/prefix
{ "$cmake" --install "$build" --prefix "$prefix" && "$cmake" --install "$build" --prefix "$prefix" --component tools; } \
  >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; echo "FAIL: cmake --install"; exit 1; }

build_id() { $objdump -p "$1" | sed -n 's/.*format RSDS signature \([0-9a-f]*\) age \([0-9]*\).*/\1-\2/p'; }
for language in es de; do
  dll=$prefix/bin/dezariz-$language.dll
  [ -f "$dll" ] && [ -f "$dll.debug" ] || { bad "dezariz-$language.dll or its debug file is not installed"; continue; }
  cmp -s "$dll" "$build/bin/dezariz-$language.dll" || bad "the installed dezariz-$language.dll is not the built one"
  sections=$($objdump -h "$dll" | awk '$1 ~ /^[0-9]+$/ {print $2}')
  ! grep -q '^\.debug_' <<<"$sections" || bad "dezariz-$language.dll keeps debug sections"
  rm -f "$scratch/link"
  x86_64-w64-mingw32-objcopy --dump-section .gnu_debuglink="$scratch/link" "$dll" "$scratch/copy.dll" 2>/dev/null
  [ "$("$py" -c 'import sys; print(open(sys.argv[1], "rb").read().split(b"\0")[0].decode())' "$scratch/link" 2>/dev/null)" \
      = "dezariz-$language.dll.debug" ] \
    || bad "dezariz-$language.dll has no debug link to dezariz-$language.dll.debug"
  module_id=$(build_id "$dll")
  [ -n "$module_id" ] && [ "$module_id" = "$(build_id "$dll.debug")" ] \
    || bad "dezariz-$language.dll: build identifier '$module_id', its debug file's '$(build_id "$dll.debug")'"
  $objdump -h "$dll" | awk '$2 == ".rsrc" {getline; print}' | grep -q READONLY || bad "dezariz-$language.dll has a writable .rsrc"
done

# The German file gone wrong after a good build: the refusal takes the module
# of its last good state with it, so that no install ships it.
cp "$good/de.po" "$scratch/de.po.good" && cp "$bad_dir/de.po" "$good/de.po"
if "$cmake" --build "$build" --target dezariz-de >"$scratch/rebuild.log" 2>&1; then
  bad "the German file gone wrong after a good build built"
fi
for file in dezariz-de.dll dezariz-de.dll.debug; do
  [ ! -e "$build/bin/$file" ] || bad "the refused German file leaves $file of its last good state in the build"
done
if "$cmake" --install "$build" --prefix "$scratch/refused-prefix" >"$scratch/refused-install.log" 2>&1; then
  bad "cmake --install succeeds after the German file was refused"
fi
[ ! -e "$scratch/refused-prefix/bin/dezariz-de.dll" ] || bad "cmake --install ships the module of a refused file"
cp "$scratch/de.po.good" "$good/de.po"

# The installed package, read by a project that only finds it.
mkdir -p "$scratch/consumer"
cat >"$scratch/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(language_consumer LANGUAGES C)
find_package(dezariz 1.0 REQUIRED CONFIG)
message(STATUS "languages: ${dezariz_LANGUAGES}")
foreach(language IN LISTS dezariz_LANGUAGES)
  get_target_property(location dezariz::module_${language} IMPORTED_LOCATION)
  message(STATUS "module_${language}: ${location}")
endforeach()
CMAKE
# The package is for 64-bit Windows projects: the consumer is configured as one.
package=$("$cmake" -S "$scratch/consumer" -B "$scratch/consumer/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" 2>&1)
grep -q -- "-- languages: de;es$" <<<"$package" || bad "the package names the languages as: $package"
for language in es de; do
  grep -q -- "-- module_$language: $prefix/bin/dezariz-$language.dll$" <<<"$package" \
    || bad "dezariz::module_$language is not the installed module: $package"
done
# Languages as components: installed ones found, another refused with the
# installed ones named; in the whole install, in one of the module component
# alone and in one a language module was taken out of.
module_only=$scratch/module-only trimmed=$scratch/trimmed
"$cmake" --install "$build" --prefix "$module_only" --component module >>"$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log"; echo "FAIL: cmake --install --component module"; exit 1; }
cp -a "$prefix" "$trimmed" && rm "$trimmed/bin/dezariz-es.dll"
for case in "$prefix|de es|found|de;es" "$prefix|xx|refused|xx: the installed languages are it, de, es" \
            "$prefix|de xx|refused|xx: the installed languages are it, de, es" "$module_only||found|" \
            "$module_only|de|refused|de: the installed languages are it (" "$trimmed|de|found|de" \
            "$trimmed|es|refused|es: the installed languages are it, de ("; do
  IFS='|' read -r at components want says <<<"$case"
  sed "s/^find_package(dezariz 1.0 REQUIRED CONFIG)$/find_package(dezariz 1.0 REQUIRED CONFIG${components:+ COMPONENTS $components})/" \
    "$scratch/consumer/CMakeLists.txt" >"$scratch/consumer/components.cmake"
  mkdir -p "$scratch/components" && cp "$scratch/consumer/components.cmake" "$scratch/components/CMakeLists.txt"
  rm -rf "$scratch/components/build"
  got=found
  out=$("$cmake" -S "$scratch/components" -B "$scratch/components/build" -G Ninja -DCMAKE_PREFIX_PATH="$at" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" 2>&1) || got=refused
  [ "$got" = "$want" ] || bad "${at##*/} COMPONENTS $components: $got, expected $want: $out"
  if [ "$want" = refused ]; then
    tr -s ' \n' ' ' <<<"$out" | grep -qF "no language module for $says" \
      || bad "${at##*/} COMPONENTS $components is refused without naming the installed languages: $out"
  else
    grep -q -- "-- languages: $says$" <<<"$out" || bad "${at##*/} COMPONENTS $components: the languages are not $says: $out"
  fi
done

# Through the installed host, as a host finds them: beside dezariz.dll.
host() { (cd "$prefix/bin" && "$wine_exec" ./dezariz-host.exe --module "$@"); }
for pair in es:3082 de:1031; do
  language=${pair%%:*} lcid=${pair#*:}
  strings=$(host dezariz-$language.dll strings) || bad "the host cannot read the strings of dezariz-$language.dll"
  grep -q "^24000  \"$lcid\"$" <<<"$strings" || bad "string 24000 of dezariz-$language.dll is $(grep '^24000 ' <<<"$strings")"
  resources=$(host dezariz-$language.dll resources) || bad "the host cannot list the resources of dezariz-$language.dll"
  grep -Eq "^dialog +$lcid +35 " <<<"$resources" || bad "the dialogs of dezariz-$language.dll are not under $lcid: $resources"
  ! grep -Eq "^[a-zA-Z_ ]+ +1040 " <<<"$resources" || bad "dezariz-$language.dll keeps resources under 1040: $resources"
done
# Through each language's installed tracing proxy: that language's strings still.
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
for pair in es:3082 de:1031; do
  language=${pair%%:*} lcid=${pair#*:}
  strings=$(DEZARIZ_TRACE_TARGET=$(winpath "$prefix/bin/dezariz-$language.dll") host "trace\\dezariz-$language.dll" strings) \
    || bad "the host cannot read the strings through trace\\dezariz-$language.dll"
  grep -q "^24000  \"$lcid\"$" <<<"$strings" || bad "string 24000 through trace\\dezariz-$language.dll is $(grep '^24000 ' <<<"$strings")"
done
grep -q '^21405  "Erweiterte Einstellungen für %s"$' <<<"$(host dezariz-de.dll strings)" \
  || bad "dezariz-de.dll does not carry its translation of string 21405"
grep -q '^24000  "1040"$' <<<"$(host dezariz.dll strings)" || bad "string 24000 of dezariz.dll is no longer 1040"
# The German module carries its own agreement, in Windows-1252; the Spanish one the Italian text.
carries() { "$py" -c 'import sys; sys.exit(open(sys.argv[2], "rb").read() not in open(sys.argv[1], "rb").read())' "$@"; }
printf 'Endbenutzer-Lizenzvertrag f\xfcr den Druckertreiber\r\nBitte sorgf\xe4ltig lesen.\r\n\r\n' >"$scratch/de-agreement"
carries "$prefix/bin/dezariz-de.dll" "$scratch/de-agreement" || bad "dezariz-de.dll does not carry de.agreement.txt in Windows-1252"
carries "$prefix/bin/dezariz-es.dll" "$source/resources/agreement/eula_it.txt" || bad "dezariz-es.dll does not carry the Italian agreement"

[ $fail -eq 0 ] && echo "ok: a refused German file builds nothing; dezariz-es.dll (3082) and dezariz-de.dll (1031) are installed split, with build ids and read-only resources, named by the package (and as its components), and answer through the installed host"
exit $fail
