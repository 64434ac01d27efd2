#!/usr/bin/env bash
# Runs the picture generator twice and checks that both runs, and the pictures
# the build used, are the same bytes, and that every file keeps its fixed size
# (a bitmap file is the stored bitmap plus its 14-byte file header).
# usage: imagegen_check.sh GENERATOR BUILD-GENERATED-DIR
set -u
generator=$1 built=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/a" "$work/b"
"$generator" "$work/a" && "$generator" "$work/b" || { echo "FAIL: the generator did not run"; exit 1; }
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# Identifiers (ranges as FIRST-LAST) and the bytes each stored picture takes.
expected=(
  "10950 2666" "11000 4784" "11002-11003 37546" "11223 3946" "11400-11421 26664" "11422-11457 26666"
  "12000 4784" "12002 476202" "12100-12105 4666" "12106-12172 2666" "12173 1406" "12174-12178 2666"
  "12218-12221 2666" "12222 3104" "12313 2218" "12314 2216" "12319 2090"
)
declare -A size
for row in "${expected[@]}"; do
  read -r ids bytes <<<"$row"
  first=${ids%-*} last=${ids#*-}
  for ((id = first; id <= last; id++)); do size["bitmap_$id.bmp"]=$((bytes + 14)); done
done
size[icon_2.bin]=260 size[icon_3.bin]=744 size[icon_4.bin]=744 size[cursor_1.bin]=748
for group in icon_group_10005 icon_group_10006 icon_group_12001 cursor_group_11001; do size[$group.bin]=20; done
[ ${#size[@]} -eq 160 ] || bad "the expected list holds ${#size[@]} files, not 152 bitmaps and 8 icon files"

for name in "${!size[@]}"; do
  [ -f "$work/a/$name" ] || { bad "$name was not written"; continue; }
  actual=$(stat -c %s "$work/a/$name")
  [ "$actual" -eq "${size[$name]}" ] || bad "$name has $actual bytes, expected ${size[$name]}"
done
written=$(find "$work/a" -type f ! -name imagegen.manifest | wc -l)
[ "$written" -eq ${#size[@]} ] || bad "the generator wrote $written files, expected ${#size[@]}"
# Other steps may write into the generated folder too: compare our files only.
for name in "${!size[@]}" imagegen.manifest; do
  cmp -s "$work/a/$name" "$work/b/$name" || bad "two runs gave different bytes for $name"
  cmp -s "$work/a/$name" "$built/$name" || bad "the build's $name differs from a fresh run"
done
[ $fail -eq 0 ] && echo "ok: ${#size[@]} pictures with their fixed sizes; two runs and the build agree byte for byte"
exit $fail
