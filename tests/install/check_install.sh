#!/usr/bin/env bash
# Installs the win64 build into a scratch folder and checks the folder an
# integrator ships: exactly the module, its debug file, the header and the
# docs; the module without debug sections and with a debug link that names
# its debug file; the header compiling on its own in C and C++ with four
# compilers; the README's example host built against the installed header
# as C99 and C++17 and run under Wine beside the installed module; the
# module hardened (stack guard, fortified calls, read-only resources, no
# static spooler import) with one build identifier shared by its debug file;
# the package refusing a native build and found by CMake's example toolchain
# through dezariz_DIR; the installed host stripped like the module;
# a host project outside the tree that finds the package and uses it both
# ways; a C++98 project refused by the package, a C++98 or C90 target raised
# to what the header needs; a makefile host through pkg-config, from a moved
# folder; the MSVC import library read and linked by MSVC-style tools; and one
# version in the header, the package, the pkg-config file and the host.
# Usage: check_install.sh CMAKE BUILD_DIR SOURCE_DIR BUILT_DLL WINE_EXEC VERSION [LANGUAGES]
# (LANGUAGES: the LL of each language module the build installs, ;-separated;
# l10n_language_modules_check checks those modules themselves.)
set -u
cmake=$1 build=$2 source=$3 built_dll=$4 wine_exec=$5 version=$6 languages=${7:-}
objdump=x86_64-w64-mingw32-objdump
objcopy=x86_64-w64-mingw32-objcopy
for tool in $objdump $objcopy gcc g++ x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix python3 make pkg-config \
            clang-14 lld-link; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (bash tools/ensure-deps installs it)"; exit 1; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/dezariz-install-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log"; echo "FAIL: cmake --install failed"; exit 1; }

# Exactly these files: no stand-in option library or test program.
expected=$( { printf '%s\n' ./bin/dezariz.dll ./bin/dezariz.dll.debug ./include/dezariz/oupm.h \
  ./include/dezariz/oupm_version.h ./lib/cmake/dezariz/dezarizConfig.cmake \
  ./lib/cmake/dezariz/dezarizConfigVersion.cmake ./lib/libdezariz.dll.a ./lib/dezariz.lib ./lib/dezariz.def \
  ./lib/pkgconfig/dezariz.pc ./share/dezariz/cmake/mingw-w64-x86_64.cmake ./share/doc/dezariz/CHANGELOG.md \
  ./share/doc/dezariz/CONTRIBUTING.md ./share/doc/dezariz/LICENSE ./share/doc/dezariz/README.md
  (cd "$source" && find docs -name '*.md' | sed 's|^|./share/doc/dezariz/|')
  for language in ${languages//;/ }; do
    printf '%s\n' "./bin/dezariz-$language.dll" "./bin/dezariz-$language.dll.debug"
  done; } | LC_ALL=C sort)
actual=$(cd "$prefix" && find . -type f -o -type l | LC_ALL=C sort)
[ "$actual" = "$expected" ] || bad "installed files are:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"

dll=$prefix/bin/dezariz.dll
# The split is made at build time, so the tests have run against this very file.
cmp -s "$dll" "$built_dll" || bad "the installed module differs from the built one ($built_dll)"
for pair in "include/dezariz/oupm.h:include/dezariz/oupm.h" "share/doc/dezariz/README.md:README.md" \
            "share/doc/dezariz/CHANGELOG.md:CHANGELOG.md" "share/doc/dezariz/LICENSE:LICENSE" \
            "share/doc/dezariz/CONTRIBUTING.md:CONTRIBUTING.md" "share/doc/dezariz/docs/integrators.md:docs/integrators.md"; do
  cmp -s "$prefix/${pair%%:*}" "$source/${pair#*:}" || bad "${pair%%:*} is not a copy of ${pair#*:}"
done

sections() { $objdump -h "$1" | awk '$1 ~ /^[0-9]+$/ {print $2}'; }
module_sections=$(sections "$dll")
debug_in_module=$(grep '^\.debug_' <<<"$module_sections" | tr '\n' ' ')
[ -z "$debug_in_module" ] || bad "the installed module still has debug sections: $debug_in_module"
grep -qx '\.gnu_debuglink' <<<"$module_sections" || bad "the installed module has no .gnu_debuglink section"
sections "$dll.debug" | grep -qx '\.debug_info' || bad "dezariz.dll.debug holds no .debug_info"

# The link holds the debug file's base name, padded to 4 bytes, then its CRC-32:
# a debugger takes the file only when both match.
$objcopy --dump-section .gnu_debuglink="$scratch/link" "$dll" "$scratch/copy.dll" 2>"$scratch/objcopy.log"
if [ -s "$scratch/link" ]; then
  python3 - "$scratch/link" "$dll.debug" <<'PY' || fail=1
import sys, zlib
link = open(sys.argv[1], "rb").read()
name = link[:link.index(b"\0")]
crc = int.from_bytes(link[(len(name) + 4) & ~3:][:4], "little")
actual = zlib.crc32(open(sys.argv[2], "rb").read())
if name != b"dezariz.dll.debug" or crc != actual:
    print(f"FAIL: the debug link names {name!r} with CRC {crc:08x}; dezariz.dll.debug has CRC {actual:08x}")
    sys.exit(1)
PY
else
  bad "cannot read the debug link $(cat "$scratch/objcopy.log")"
fi

# Hardening, read from the installed module's own tables.
headers=$($objdump -p "$dll")
imports=$(sed -n 's/^[[:space:]]*DLL Name: \(.*\)$/\1/p' <<<"$headers" | tr '[:upper:]' '[:lower:]')
! grep -qx 'winspool.drv' <<<"$imports" || bad "the module imports winspool.drv statically"
symbols=$($objdump -t "$dll" | awk '{print $NF}')
for symbol in __stack_chk_guard __stack_chk_fail __chk_fail; do
  grep -qx "$symbol" <<<"$symbols" || bad "the module has no $symbol: not built with the stack protector and fortify checks"
done
grep -q 'SystemFunction036' <<<"$headers" || bad "the module's stack guard is not seeded from the system's random source"
grep -q 'CryptAcquireContext' <<<"$headers" && bad "the module seeds its stack guard through a cryptographic provider (a costly load)"
rsrc_flags=$($objdump -h "$dll" | awk '$2 == ".rsrc" {getline; print}')
[ -n "$rsrc_flags" ] || bad "the module has no .rsrc section"
grep -q 'READONLY' <<<"$rsrc_flags" || bad "the module's .rsrc is writable: $rsrc_flags"
# The CodeView record that crash tools match a module and its debug file by.
build_id() { $objdump -p "$1" | sed -n 's/.*format RSDS signature \([0-9a-f]*\) age \([0-9]*\).*/\1-\2/p'; }
module_id=$(build_id "$dll") debug_id=$(build_id "$dll.debug")
[ -n "$module_id" ] || bad "the module has no build identifier (CodeView record)"
[ "$module_id" = "$debug_id" ] || bad "build identifiers differ: module '$module_id', debug file '$debug_id'"

# One version: the project's, in the generated header and the package.
grep -qx "#define DEZARIZ_VERSION_STRING \"$version\"" "$prefix/include/dezariz/oupm_version.h" \
  || bad "oupm_version.h does not say version $version"
grep -q "set(PACKAGE_VERSION \"$version\")" "$prefix/lib/cmake/dezariz/dezarizConfigVersion.cmake" \
  || bad "the package version file does not say version $version"
grep -qx "Version: $version" "$prefix/lib/pkgconfig/dezariz.pc" || bad "dezariz.pc does not say version $version"
grep -q "^## \[$version\] - " "$prefix/share/doc/dezariz/CHANGELOG.md" || bad "CHANGELOG.md has no entry for $version"

# The header on its own (twice, for its guard), as C99 and C++17, natively and for Windows.
printf '#include <dezariz/oupm.h>\n#include <dezariz/oupm.h>\n' >"$scratch/alone.c"
cp "$scratch/alone.c" "$scratch/alone.cpp"
for compiler in "gcc -std=c99" "g++ -std=c++17" \
                "x86_64-w64-mingw32-gcc-posix -std=c99" "x86_64-w64-mingw32-g++-posix -std=c++17"; do
  case $compiler in *g++*) unit=$scratch/alone.cpp ;; *) unit=$scratch/alone.c ;; esac
  # shellcheck disable=SC2086
  errors=$($compiler -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I"$prefix/include" "$unit" 2>&1) \
    || bad "the header does not compile alone with $compiler -Wall -Wextra -Wpedantic -Werror: $errors"
done

# The README's example host, as printed there, against the installed header and module.
awk '/^## Install/ {section = 1} section && /^```c$/ {code = 1; next} code && /^```$/ {exit} code' \
  "$source/README.md" >"$scratch/example.c"
cp "$scratch/example.c" "$scratch/example.cpp"
if [ ! -s "$scratch/example.c" ]; then
  bad "the README has no C example in its install section"
else
  for compiler in "x86_64-w64-mingw32-gcc-posix -std=c99" "x86_64-w64-mingw32-g++-posix -std=c++17"; do
    case $compiler in *g++*) unit=$scratch/example.cpp ;; *) unit=$scratch/example.c ;; esac
    # shellcheck disable=SC2086
    if ! errors=$($compiler -Wall -Wextra -Wpedantic -Werror -I"$prefix/include" "$unit" -o "$prefix/bin/example.exe" \
                    2>&1); then
      bad "the README's example does not compile with $compiler: $errors"
      continue
    fi
    out=$("$wine_exec" "$prefix/bin/example.exe" 2>&1 | tr -d '\r')
    want='model 8742: option library qdpscssx.dll, object 1.3.6.1.4.1.32473.8.62.1.19.4.28'
    [ "$out" = "$want" ] || bad "the README's example ($compiler) printed '$out', expected '$want'"
    rm -f "$prefix/bin/example.exe"
  done
fi

# A host project of its own, outside the tree, against the installed package
# alone: configured with the mingw-w64 toolchain, built, run under Wine.
consumer=$scratch/consumer-build
if ! "$cmake" -S "$source/tests/install/consumer" -B "$consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
       -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$prefix" \
       >"$scratch/consumer.log" 2>&1 || ! "$cmake" --build "$consumer" >>"$scratch/consumer.log" 2>&1; then
  cat "$scratch/consumer.log"
  bad "the host project does not configure and build against the installed package"
else
  for pair in "loads_module:loaded: model 8741, header $version ($version), package $version" \
              "links_module:linked: model 8742, feature 1 QDHardDisk, header $version, package $version"; do
    program=${pair%%:*} want=${pair#*:}
    # The run-time way loads the module from the installed bin/; the linked
    # way finds the copy its build put beside it.
    case $program in loads_module) cp "$consumer/$program.exe" "$prefix/bin/" && run=$prefix/bin/$program.exe ;;
                     *) run=$consumer/$program.exe ;; esac
    out=$("$wine_exec" "$run" 2>&1 | tr -d '\r')
    [ "$out" = "$want" ] || bad "the host project's $program printed '$out', expected '$want'"
  done
  rm -f "$prefix/bin/loads_module.exe"
  cmp -s "$consumer/dezariz.dll" "$dll" || bad "the host project's build did not copy the installed module beside it"
fi

# The same project as an integrator's own set-up builds it: a toolchain file
# written like CMake's cross-compiling example, whose package searches are
# re-rooted (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY), so the package is named
# by dezariz_DIR, the README's second route.
cat >"$scratch/example-toolchain.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
rerooted=$scratch/consumer-rerooted
if ! "$cmake" -S "$source/tests/install/consumer" -B "$rerooted" -G Ninja -DCMAKE_BUILD_TYPE=Release \
       -DCMAKE_TOOLCHAIN_FILE="$scratch/example-toolchain.cmake" -Ddezariz_DIR="$prefix/lib/cmake/dezariz" \
       >"$scratch/rerooted.log" 2>&1 || ! "$cmake" --build "$rerooted" >>"$scratch/rerooted.log" 2>&1; then
  cat "$scratch/rerooted.log"
  bad "the host project does not build with CMake's example toolchain and -Ddezariz_DIR"
else
  out=$("$wine_exec" "$rerooted/links_module.exe" 2>&1 | tr -d '\r')
  [ "$out" = "linked: model 8742, feature 1 QDHardDisk, header $version, package $version" ] \
    || bad "the host project built with CMake's example toolchain printed '$out'"
fi

# A native build that forgot its toolchain file is refused by the package,
# with the reason, before anything is built.
if "$cmake" -S "$source/tests/install/consumer" -B "$scratch/consumer-native" -G Ninja \
     -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/native.log" 2>&1; then
  bad "the package accepted a native Linux build"
else
  grep -q 'dezariz is a 64-bit Windows module' "$scratch/native.log" && grep -q 'CMAKE_TOOLCHAIN_FILE' "$scratch/native.log" \
    || { cat "$scratch/native.log"; bad "the package's refusal of a native build does not name Windows and the toolchain file"; }
fi

# The header's standards travel with its target: a project held to C++98 is
# refused at find_package with the reason; one target asking for C++98 (or
# C90) is compiled as C++11 (C99), the least the header needs.
standards=$scratch/standards
mkdir -p "$standards"
cat >"$standards/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(standards LANGUAGES C CXX)
find_package(dezariz 1.0 CONFIG REQUIRED)
add_library(old_cxx OBJECT alone.cpp)
set_target_properties(old_cxx PROPERTIES CXX_STANDARD 98 CXX_EXTENSIONS OFF)
add_library(old_c OBJECT alone.c)
set_target_properties(old_c PROPERTIES C_STANDARD 90 C_EXTENSIONS OFF)
target_link_libraries(old_cxx PRIVATE dezariz::oupm)
target_link_libraries(old_c PRIVATE dezariz::oupm)
CMAKE
cp "$scratch/alone.c" "$scratch/alone.cpp" "$standards/"
if ! "$cmake" -S "$standards" -B "$standards/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
       -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/standards.log" 2>&1 || ! "$cmake" --build "$standards/build" \
       >>"$scratch/standards.log" 2>&1; then
  cat "$scratch/standards.log"
  bad "a C++98 and a C90 target using dezariz::oupm do not build"
else
  grep -q -- '-std=c++11' "$standards/build/build.ninja" && grep -q -- '-std=c99' "$standards/build/build.ninja" \
    || bad "the C++98 and C90 targets were not raised to C++11 and C99: $(grep -o -- '-std=[^ ]*' "$standards/build/build.ninja")"
fi
if "$cmake" -S "$standards" -B "$standards/build98" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
     -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_STANDARD=98 >"$scratch/standards98.log" 2>&1; then
  bad "the package accepted a project held to C++98"
else
  tr -s ' \n' ' ' <"$scratch/standards98.log" | grep -q 'needs C++11 or later (or C99), and this project sets CMAKE_CXX_STANDARD 98' \
    || { cat "$scratch/standards98.log"; bad "the refusal of a C++98 project does not say what the header needs"; }
fi

# A makefile host, through pkg-config as a cross pkg-config finds packages
# (its own search path only), from a copy of the folder moved elsewhere: the
# linked program of tests/install/consumer/, run under Wine.
moved=$scratch/moved/dezariz
mkdir -p "$moved" && cp -a "$prefix"/. "$moved/"
makefile_host=$scratch/makefile-host
mkdir -p "$makefile_host"
cp "$source/tests/install/consumer/links_module.cpp" "$makefile_host/"
printf '#!/bin/sh\nPKG_CONFIG_LIBDIR=%s exec pkg-config "$@"\n' "$moved/lib/pkgconfig" >"$makefile_host/x86_64-w64-mingw32-pkg-config"
chmod +x "$makefile_host/x86_64-w64-mingw32-pkg-config"
cat >"$makefile_host/Makefile" <<'MAKE'
PKG_CONFIG = ./x86_64-w64-mingw32-pkg-config
CXX = x86_64-w64-mingw32-g++-posix
CXXFLAGS = -std=c++17 -Wall -Wextra -Werror -DPACKAGE_VERSION=\"$(shell $(PKG_CONFIG) --modversion dezariz)\" \
  $(shell $(PKG_CONFIG) --cflags dezariz)
links_module.exe: links_module.cpp
	$(CXX) $(CXXFLAGS) $< -o $@ $(shell $(PKG_CONFIG) --libs dezariz) -static
MAKE
if ! make -C "$makefile_host" >"$scratch/make.log" 2>&1; then
  cat "$scratch/make.log"
  bad "the makefile host does not build through pkg-config"
else
  cp "$moved/bin/dezariz.dll" "$makefile_host/"
  out=$("$wine_exec" "$makefile_host/links_module.exe" 2>&1 | tr -d '\r')
  [ "$out" = "linked: model 8742, feature 1 QDHardDisk, header $version, package $version" ] \
    || bad "the makefile host printed '$out'"
  include=$("$makefile_host/x86_64-w64-mingw32-pkg-config" --cflags dezariz)
  include=${include#-I}
  [ "$(realpath -m "${include% }")" = "$moved/include" ] || bad "pkg-config's flags name '$include', not the moved folder's"
fi

# The MSVC import library, read by a reader of its own (x86-64 code); then
# linked by lld-link into an object made as MSVC makes one, which must import
# OupmFunction from dezariz.dll.
python3 "$source/tests/install/check_import_library.py" "$prefix/lib/dezariz.lib" 0x8664 || fail=1
printf '%s\n' '#include <dezariz/oupm.h>' \
  'int __stdcall start(void* h, unsigned long r, void* p) { (void)h; (void)r; (void)p; return OupmFunction(0, 0, 0, 0) != 0; }' \
  >"$scratch/msvc_host.c"
if ! { clang-14 --target=x86_64-pc-windows-msvc -I"$prefix/include" -c "$scratch/msvc_host.c" -o "$scratch/msvc_host.obj" &&
       lld-link /dll /nodefaultlib /entry:start /out:"$scratch/msvc_host.dll" "$scratch/msvc_host.obj" \
         "$prefix/lib/dezariz.lib"; } >"$scratch/msvc.log" 2>&1; then
  cat "$scratch/msvc.log"
  bad "an MSVC-style object does not link against dezariz.lib with lld-link"
else
  $objdump -p "$scratch/msvc_host.dll" | grep -A4 'DLL Name: dezariz.dll' | grep -q 'OupmFunction' \
    || bad "the MSVC-style link does not import OupmFunction from dezariz.dll: $($objdump -p "$scratch/msvc_host.dll")"
fi

# The tools component, on top: the host beside the installed module answers
# as the built host does beside the built module.
"$cmake" --install "$build" --prefix "$prefix" --component tools >"$scratch/install-tools.log" 2>&1 \
  || { cat "$scratch/install-tools.log"; bad "cmake --install --component tools failed"; }
for file in bin/dezariz-host.exe bin/dezariz-host.exe.debug bin/trace/dezariz.dll share/dezariz/option-library-standin/qdpscssx.dll \
            share/dezariz/option-library-standin/samples/with-tray-module.txt; do
  [ -f "$prefix/$file" ] || bad "the tools component did not install $file"
done
if [ -f "$prefix/bin/dezariz-host.exe" ]; then
  host_debug=$(sections "$prefix/bin/dezariz-host.exe" | grep '^\.debug_' | tr '\n' ' ')
  [ -z "$host_debug" ] || bad "the installed host still has debug sections: $host_debug"
  sections "$prefix/bin/dezariz-host.exe" | grep -qx '\.gnu_debuglink' || bad "the installed host has no debug link"
  installed=$("$wine_exec" "$prefix/bin/dezariz-host.exe" models --json 2>&1)
  reference=$("$wine_exec" "$(dirname "$built_dll")/dezariz-host.exe" models --json 2>&1)
  [ -n "$installed" ] && [ "$installed" = "$reference" ] \
    || bad "the installed host and module answer 'models' differently:"$'\n'"$installed"$'\n'"built:"$'\n'"$reference"
  # The schemas its help names, where it names them, describe what it prints.
  "$wine_exec" "$prefix/bin/dezariz-host.exe" --help 2>&1 | grep -qF 'share\dezariz\schemas\COMMAND.schema.json' \
    || bad "the installed host's help does not name its installed schemas"
  # Its help speaks of the installation: its own name and the installed
  # stand-in, and that example runs as printed.
  help=$("$wine_exec" "$prefix/bin/dezariz-host.exe" autoconfig --help 2>&1 | tr -d '\r')
  grep -qE 'tools/host|build/' <<<"$help" && bad "the installed host's help names build-tree paths: $help"
  example=$(sed -n '/^example:$/{n;s/^  dezariz-host //p}' <<<"$help")
  if [ -z "$example" ]; then
    bad "the installed host's autoconfig --help has no example for dezariz-host: $help"
  else
    read -ra words <<<"$example"
    out=$("$wine_exec" "$prefix/bin/dezariz-host.exe" "${words[@]}" 2>&1 | tr -d '\r') \
      && grep -q '^pairs  *4$' <<<"$out" || bad "the installed help's example '$example' did not find 4 options: $out"
  fi
  /usr/bin/python3 "$source/tests/host/check_json_schema.py" "$prefix/share/dezariz/schemas" models <<<"$installed" \
    || bad "the installed host's 'models --json' does not validate against the installed schema"
fi
if [ -f "$prefix/bin/dezariz-host.exe" ]; then
  host_version=$("$wine_exec" "$prefix/bin/dezariz-host.exe" --version 2>&1 | tr -d '\r' | head -n 1)
  [ "$host_version" = "dezariz-host $version" ] || bad "dezariz-host --version begins '$host_version', not 'dezariz-host $version'"
fi
for schema in "$source"/host/schemas/*.schema.json; do
  cmp -s "$schema" "$prefix/share/dezariz/schemas/$(basename "$schema")" \
    || bad "the tools component did not install $(basename "$schema")"
done

[ $fail -eq 0 ] && echo "ok: the install holds the stripped, hardened module with its debug link and build id, the header (C99, C++17, 4 compilers), the import libraries (GNU and MSVC), the package and its pkg-config file, the docs; C++98 refused and a makefile host through pkg-config; the README's example (C99, C++17) and a host project using the package both ways answer under Wine; version $version throughout"
exit $fail
