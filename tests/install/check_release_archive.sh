#!/usr/bin/env bash
# Makes the release archives with CPack into a scratch folder and checks them
# against the install tree: dezariz-VERSION-win64.zip holds exactly the files
# `cmake --install` writes by default but the debug files, among them the
# module, every language module the build made, the header and the package;
# dezariz-VERSION-win64-debug.zip holds exactly those debug files. Both hold
# one top-level folder, dezariz-VERSION-win64/, each entry once, and
# SHA256SUMS beside them passes `sha256sum -c`. When the build has no
# language module, one is made in a scratch build (below).
# Usage: check_release_archive.sh CMAKE CPACK BUILD_DIR VERSION SOURCE_DIR
set -u
cmake=$1 cpack=$2 build=$3 version=$4 source=$5
scratch=$(mktemp -d "${TMPDIR:-/tmp}/dezariz-release-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

"$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/release" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; echo "FAIL: cpack failed"; exit 1; }
"$cmake" --install "$build" --prefix "$scratch/tree" >"$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log"; echo "FAIL: cmake --install failed"; exit 1; }

release=$scratch/release/dezariz-$version-win64.zip debug=$scratch/release/dezariz-$version-win64-debug.zip
top=dezariz-$version-win64
zip_tool() { python3 -c 'import sys, zipfile
archive = zipfile.ZipFile(sys.argv[2])
if sys.argv[1] == "list":
    print("\n".join(name for name in archive.namelist() if not name.endswith("/")))
elif sys.argv[1] == "entries":
    print("\n".join(archive.namelist()))
else:
    sys.stdout.buffer.write(archive.read(sys.argv[3]))' "$@"; }
# The files below the one top-level folder (an entry outside it is kept whole, and differs).
listing() { zip_tool list "$1" | sed "s|^$top/||" | LC_ALL=C sort; }
# Unpacking must not scatter files into the current folder, and no unpacker
# should be asked to write an entry twice.
for archive in "$scratch/release/$top.zip" "$scratch/release/$top-debug.zip"; do
  [ -f "$archive" ] || continue
  entries=$(zip_tool entries "$archive")
  outside=$(grep -v "^$top/" <<<"$entries")
  [ -z "$outside" ] || bad "$(basename "$archive") has entries outside $top/: $outside"
  twice=$(LC_ALL=C sort <<<"$entries" | uniq -d)
  [ -z "$twice" ] || bad "$(basename "$archive") lists these entries more than once: $twice"
done
if [ ! -f "$scratch/release/SHA256SUMS" ]; then
  bad "cpack wrote no SHA256SUMS beside the archives"
else
  [ "$(cut -d' ' -f3 "$scratch/release/SHA256SUMS" | tr '\n' ' ')" = "$top-debug.zip $top.zip " ] \
    || bad "SHA256SUMS names: $(cat "$scratch/release/SHA256SUMS")"
  (cd "$scratch/release" && sha256sum --strict -c SHA256SUMS) >"$scratch/sums.log" 2>&1 \
    || bad "sha256sum -c SHA256SUMS: $(cat "$scratch/sums.log")"
fi
tree=$(cd "$scratch/tree" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ ! -f "$release" ] || [ ! -f "$debug" ]; then
  bad "cpack made $(cd "$scratch/release" && ls ./*.zip 2>/dev/null | tr '\n' ' '), not $(basename "$release") and $(basename "$debug")"
else
  [ "$(listing "$release")" = "$(grep -v '\.debug$' <<<"$tree")" ] \
    || bad "$(basename "$release") holds:"$'\n'"$(listing "$release")"$'\n'"the install tree without debug files is:"$'\n'"$(grep -v '\.debug$' <<<"$tree")"
  [ "$(listing "$debug")" = "$(grep '\.debug$' <<<"$tree")" ] \
    || bad "$(basename "$debug") holds:"$'\n'"$(listing "$debug")"
  wanted=(bin/dezariz.dll include/dezariz/oupm.h lib/cmake/dezariz/dezarizConfig.cmake lib/libdezariz.dll.a
          lib/dezariz.lib lib/pkgconfig/dezariz.pc share/dezariz/cmake/mingw-w64-x86_64.cmake
          share/doc/dezariz/LICENSE share/doc/dezariz/CHANGELOG.md)
  for module in "$build"/bin/dezariz-*.dll; do
    [ -f "$module" ] || continue
    case $module in */dezariz-pseudo.dll) continue ;; esac
    wanted+=("bin/$(basename "$module")")
  done
  for file in "${wanted[@]}"; do
    grep -qx "$file" <<<"$(listing "$release")" || bad "$(basename "$release") has no $file"
  done
  zip_tool read "$release" "$top/bin/dezariz.dll" >"$scratch/dezariz.dll"
  cmp -s "$scratch/dezariz.dll" "$build/bin/dezariz.dll" || bad "the archive's module is not the built one"
fi
# The stock tree has no translation but Italian, which is the module itself:
# a language module reaches the archive in a scratch build of a copy of the
# source with a new translation started as a translator starts one
# (tools/l10n new), its archive made from the languages component alone.
languages_in_archive=$(listing "$release" 2>/dev/null | grep -c '^bin/dezariz-.*\.dll$')
if [ "$languages_in_archive" -eq 0 ] && ! grep -q '"languages"' "$build/cmake_install.cmake"; then
  languages_in_archive="0 (this build installs no languages component)"
elif [ "$languages_in_archive" -eq 0 ]; then
  copy=$scratch/source
  mkdir -p "$copy"
  (cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$copy") \
    || bad "cannot copy the source tree"
  if ! (cd "$copy" && tools/l10n new fr) >"$scratch/new.log" 2>&1; then
    bad "tools/l10n new fr failed in the scratch copy: $(tail -n 5 "$scratch/new.log")"
  elif ! { "$cmake" -S "$copy" -B "$scratch/build" -G Ninja -Wno-dev --log-level=WARNING -DCMAKE_BUILD_TYPE=RelWithDebInfo \
             -DCMAKE_TOOLCHAIN_FILE="$copy/cmake/mingw-w64-x86_64.cmake" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON &&
           "$cmake" --build "$scratch/build" --target dezariz-fr; } >"$scratch/build.log" 2>&1; then
    bad "the scratch build with fr.po failed: $(tail -n 20 "$scratch/build.log")"
  elif ! "$cpack" --config "$scratch/build/CPackConfig.cmake" -D CPACK_COMPONENTS_ALL=languages \
           -B "$scratch/release-fr" >"$scratch/cpack-fr.log" 2>&1; then
    bad "cpack of the languages component failed: $(tail -n 20 "$scratch/cpack-fr.log")"
  else
    languages=$(ls "$scratch/release-fr"/*.zip 2>/dev/null | head -n 1)
    if [ -z "$languages" ] || ! listing "$languages" | grep -qx 'bin/dezariz-fr.dll'; then
      bad "the scratch build's archive holds no bin/dezariz-fr.dll: $(cd "$scratch/release-fr" 2>/dev/null && ls) $(tail -n 5 "$scratch/cpack-fr.log")"
    else
      languages_in_archive="1 (dezariz-fr.dll, from a scratch build with a new translation)"
    fi
  fi
fi

[ $fail -eq 0 ] && echo "ok: $(basename "$release") is the install tree without debug files, in one folder $top/, each entry once, checked by SHA256SUMS ($(listing "$release" | wc -l) files, language modules: $languages_in_archive); the debug files are in $(basename "$debug")"
exit $fail
