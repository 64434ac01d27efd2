# Cross-compiles the real module for 64-bit Windows with Debian's clang and lld
# over the mingw-w64 runtime and GCC's C++ library (the posix thread model, as
# in the GCC build), so that a dependence on GCC itself shows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_PREFIX x86_64-w64-mingw32)
set(DEZARIZ_MINGW_GCC_DIR /usr/lib/gcc/${MINGW_PREFIX}/12-posix)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_PREFIX})
# Without a sysroot clang also searches the build machine's /usr/include.
set(CMAKE_SYSROOT /usr/${MINGW_PREFIX})
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# clang finds no C++ library of its own for this target: GCC's posix one is
# named (the win32 thread model has no std::mutex, which GoogleTest needs).
set(CMAKE_CXX_FLAGS_INIT
    "-stdlib++-isystem ${DEZARIZ_MINGW_GCC_DIR}/include/c++ -stdlib++-isystem ${DEZARIZ_MINGW_GCC_DIR}/include/c++/${MINGW_PREFIX}")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${DEZARIZ_MINGW_GCC_DIR}")
endforeach()
# ctest runs the Windows test programs through Wine, as in the GCC build.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-exec)
set(CMAKE_RC_FLAGS_INIT "-c 65001 --preprocessor-arg=-Werror")
