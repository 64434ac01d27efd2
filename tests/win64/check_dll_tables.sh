#!/usr/bin/env bash
# Reads the built DLL's headers and fails when it is not what a Windows host
# expects: a PE32+ x86-64 DLL named dezariz.dll whose only export is
# OupmFunction, by name, in a table of one slot from ordinal 1, importing
# system DLLs only, and marked as needing Windows 6.0.
set -u
dll=$1
objdump=x86_64-w64-mingw32-objdump
fail=0
bad() { echo "FAIL: $*"; fail=1; }

headers=$($objdump -p "$dll") || { echo "FAIL: cannot read $dll"; exit 1; }

grep -q 'file format pei-x86-64' <<<"$headers" || bad "not a PE32+ x86-64 image"
grep -qE '^Magic[[:space:]]+020b' <<<"$headers" || bad "optional header is not PE32+"
grep -qE '^Characteristics.*' <<<"$headers" && ! grep -q 'DLL' <<<"$(sed -n '/^Characteristics/,/^$/p' <<<"$headers")" && bad "image is not marked as a DLL"

name=$(sed -n 's/^Name[[:space:]]*[0-9a-f]* \(.*\)$/\1/p' <<<"$headers" | head -n 1)
[ "$name" = "dezariz.dll" ] || bad "export directory names the module '$name', not dezariz.dll"

# Exported names, then the export address table (every entry, ordinals included).
names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] \(.*\)$/\1/p')
[ "$names" = "OupmFunction" ] || bad "exported names are [$(tr '\n' ' ' <<<"$names")], expected exactly OupmFunction"
entries=$(sed -n '/Export Address Table/,/Ordinal\/Name Pointer/p' <<<"$headers" | grep -cE '^[[:space:]]*\[[[:space:]]*[0-9]+\]')
[ "$entries" = "1" ] || bad "export address table has $entries entries, expected 1 (no ordinal-only exports)"
# The table's own fields, empty slots counted: one slot, ordinal base 1, one name.
base=$(sed -n 's/^Ordinal Base[[:space:]]*\([0-9]*\)$/\1/p' <<<"$headers")
[ "$base" = "1" ] || bad "export ordinal base is '$base', expected 1"
slots=$(sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-f]*\)$/\1/p' <<<"$headers" | head -n 1)
[ "$slots" = "00000001" ] || bad "export address table has $((16#${slots:-0})) slots, expected 1"
name_count=$(sed -n 's/^[[:space:]]*\[Name Pointer\/Ordinal\] Table[[:space:]]*\([0-9a-f]*\)$/\1/p' <<<"$headers")
[ "$name_count" = "00000001" ] || bad "export name table has $((16#${name_count:-0})) names, expected 1"

# The module calls Vista's API: a loader must be told so, not NT 4.0.
for field in MajorOSystemVersion:6 MinorOSystemVersion:0 MajorSubsystemVersion:6 MinorSubsystemVersion:0; do
  value=$(sed -n "s/^${field%%:*}[[:space:]]*\([0-9]*\)$/\1/p" <<<"$headers")
  [ "$value" = "${field#*:}" ] || bad "${field%%:*} is '$value', expected ${field#*:}"
done

imports=$(sed -n 's/^[[:space:]]*DLL Name: \(.*\)$/\1/p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || bad "no import table found"
allowed='^(kernel32|user32|advapi32|gdi32|winspool\.drv|msvcrt|ntdll|shell32|ole32|comctl32|version|api-ms-win-[a-z0-9-]+)(\.dll)?$'
while read -r dll_name; do
  [ -z "$dll_name" ] && continue
  grep -qE "$allowed" <<<"$dll_name" || bad "imports non-system DLL $dll_name"
done <<<"$imports"

if [ $fail -eq 0 ]; then
  echo "ok: $(basename "$dll") exports only OupmFunction, imports: $(tr '\n' ' ' <<<"$imports")"
fi
exit $fail
