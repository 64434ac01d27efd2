#!/usr/bin/env bash
# Runs "dezariz-host images DIR" under Wine and checks what it wrote: one PNG
# per bitmap (and a dialog version of every bitmap with a magenta background),
# one per icon group and for the cursor, and an index row for each.
# usage: host_images_check.sh WINE-EXEC HOST-EXE MODULE
set -u
wine_exec=$1 host=$2 module=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
"$wine_exec" "$host" images "Z:${out//\//\\}" || bad "the command failed"
[ -f "$out/index.html" ] || { echo "FAIL: no index.html"; exit 1; }

stored=$(find "$out" -maxdepth 1 -regextype egrep -regex '.*/bitmap_[0-9]+\.png' | wc -l)
dialog=$(find "$out" -maxdepth 1 -regextype egrep -regex '.*/bitmap_[0-9]+_dialog\.png' | wc -l)
[ "$stored" -eq 152 ] || bad "$stored bitmap pictures, expected 152"
[ "$dialog" -eq 150 ] || bad "$dialog dialog versions, expected 150 (all but 12002 and 12222)"
for name in icon_10005 icon_10006 icon_12001 cursor_11001; do
  [ -f "$out/$name.png" ] || bad "no $name.png"
done
rows=$(grep -c '^<tr><td>' "$out/index.html")
[ "$rows" -eq 156 ] || bad "index.html has $rows picture rows, expected 156"
grep -q '<td>11400</td><td>1033 (English, US)</td><td>160 x 160</td><td>8 bits</td><td>26664</td>' "$out/index.html" ||
  bad "the row of 11400 does not give its language, size, depth and bytes"
grep -q '<td>12002</td><td>1040 (Italian)</td><td>496 x 320</td><td>24 bits</td><td>476202</td>' "$out/index.html" ||
  bad "the row of 12002 does not give its language, size, depth and bytes"
grep -q 'hot spot (0, 0)' "$out/index.html" || bad "the cursor's hot spot is not shown"
for png in "$out"/*.png; do
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || bad "$(basename "$png") is not a PNG file"
done
# An 8-bit and a 24-bit bitmap, read back by a reader of its own.
/usr/bin/python3 "$(dirname "$0")/png_pixels_check.py" "$out" "$module" 11400 12002 || fail=1
[ $fail -eq 0 ] && echo "ok: $stored bitmaps ($dialog on a dialog), 3 icons and the cursor written with their index"
exit $fail
