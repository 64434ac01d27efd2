# Cross-compiles the module for 64-bit Windows on Arm with the pinned zig of
# tools/lib/zig-pin.sh (clang and the mingw-w64 runtime for
# aarch64-windows-gnu, linking UCRT), which tools/ensure-zig fetches. The
# wrappers in cmake/zig/ give CMake one program per tool.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)
set(DEZARIZ_ZIG_WRAPPERS ${CMAKE_CURRENT_LIST_DIR}/zig)
set(CMAKE_C_COMPILER ${DEZARIZ_ZIG_WRAPPERS}/cc)
set(CMAKE_CXX_COMPILER ${DEZARIZ_ZIG_WRAPPERS}/c++)
set(CMAKE_AR ${DEZARIZ_ZIG_WRAPPERS}/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${DEZARIZ_ZIG_WRAPPERS}/ranlib CACHE FILEPATH "")
set(CMAKE_RC_COMPILER ${DEZARIZ_ZIG_WRAPPERS}/windres)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_RC_FLAGS_INIT "-c 65001 --preprocessor-arg=-Werror")
# No emulator: these programs run only under the arm64 Wine of tools/test.d/win-arm64.
