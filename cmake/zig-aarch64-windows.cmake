# Cross-compiles for 64-bit Windows on Arm with the pinned zig of
# tools/lib/zig-pin.sh (clang and the mingw-w64 runtime for
# aarch64-windows-gnu, linking UCRT), which tools/ensure-zig fetches into
# the cache folder: DEZARIZ_CACHE_DIR, else XDG_CACHE_HOME/dezariz, else
# ~/.cache/dezariz. In the source tree the wrappers in cmake/zig/ give CMake
# one program per tool and link the module the way the x64 one is linked.
# The copy in the Arm64 package (share/dezariz/cmake/) has no wrappers beside
# it and compiles a host project with zig directly: the zig named by
# DEZARIZ_ZIG (a CMake or environment variable), else the pinned one in the
# cache folder, else a zig on the PATH; static libraries want llvm-ar.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_RC_FLAGS_INIT "-c 65001 --preprocessor-arg=-Werror")

# The package's copy has the version written in; the tree reads the pin.
if(NOT DEFINED DEZARIZ_ZIG_PINNED_VERSION)
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../tools/lib/zig-pin.sh pin REGEX "^DEZARIZ_ZIG_VERSION=")
  string(REPLACE "DEZARIZ_ZIG_VERSION=" "" DEZARIZ_ZIG_PINNED_VERSION "${pin}")
endif()
if(DEFINED ENV{DEZARIZ_CACHE_DIR} AND NOT "$ENV{DEZARIZ_CACHE_DIR}" STREQUAL "")
  set(cache_dir "$ENV{DEZARIZ_CACHE_DIR}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(cache_dir "$ENV{XDG_CACHE_HOME}/dezariz")
else()
  set(cache_dir "$ENV{HOME}/.cache/dezariz")
endif()
set(pinned_zig "${cache_dir}/zig-${DEZARIZ_ZIG_PINNED_VERSION}/zig")

set(DEZARIZ_ZIG_WRAPPERS ${CMAKE_CURRENT_LIST_DIR}/zig)
if(EXISTS ${DEZARIZ_ZIG_WRAPPERS}/driver)
  # Said here, in one line, rather than by CMake's failed compiler test.
  if(NOT EXISTS "${pinned_zig}")
    message(FATAL_ERROR "zig-aarch64-windows: no zig at ${pinned_zig}: bash tools/ensure-zig fetches it")
  endif()
  set(CMAKE_C_COMPILER ${DEZARIZ_ZIG_WRAPPERS}/cc)
  set(CMAKE_CXX_COMPILER ${DEZARIZ_ZIG_WRAPPERS}/c++)
  set(CMAKE_AR ${DEZARIZ_ZIG_WRAPPERS}/ar CACHE FILEPATH "")
  set(CMAKE_RANLIB ${DEZARIZ_ZIG_WRAPPERS}/ranlib CACHE FILEPATH "")
  set(CMAKE_RC_COMPILER ${DEZARIZ_ZIG_WRAPPERS}/windres)
  # No emulator: these programs run only under the arm64 Wine of tools/test.d/win-arm64.
  return()
endif()

if(NOT DEZARIZ_ZIG AND DEFINED ENV{DEZARIZ_ZIG})
  set(DEZARIZ_ZIG "$ENV{DEZARIZ_ZIG}")
endif()
if(NOT DEZARIZ_ZIG AND EXISTS "${pinned_zig}")
  set(DEZARIZ_ZIG "${pinned_zig}")
endif()
if(NOT DEZARIZ_ZIG)
  find_program(DEZARIZ_ZIG zig NO_CACHE)
endif()
if(NOT DEZARIZ_ZIG)
  message(FATAL_ERROR "zig-aarch64-windows: no zig (not at ${pinned_zig}, nor on the PATH): name one with -DDEZARIZ_ZIG=PATH")
endif()
set(DEZARIZ_ZIG "${DEZARIZ_ZIG}" CACHE FILEPATH "the zig that compiles for aarch64-windows-gnu")
# CMake's compiler checks build projects of their own, which see only these.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DEZARIZ_ZIG)
set(CMAKE_C_COMPILER "${DEZARIZ_ZIG}" cc -target aarch64-windows-gnu)
set(CMAKE_CXX_COMPILER "${DEZARIZ_ZIG}" c++ -target aarch64-windows-gnu)
find_program(DEZARIZ_LLVM_AR NAMES llvm-ar llvm-ar-14 NO_CACHE)
find_program(DEZARIZ_LLVM_RANLIB NAMES llvm-ranlib llvm-ranlib-14 NO_CACHE)
if(DEZARIZ_LLVM_AR AND DEZARIZ_LLVM_RANLIB)
  set(CMAKE_AR ${DEZARIZ_LLVM_AR} CACHE FILEPATH "")
  set(CMAKE_RANLIB ${DEZARIZ_LLVM_RANLIB} CACHE FILEPATH "")
endif()
