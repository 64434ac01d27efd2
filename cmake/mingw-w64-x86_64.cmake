# Cross-compiles the real module for 64-bit Windows with Debian's mingw-w64.
# The posix thread model is needed: GoogleTest does not build with the win32 one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# ctest runs the Windows test programs through Wine; the wrapper insists on
# the prefix that the test command prepared. The copy in the release archive
# (share/dezariz/cmake/) has no wrapper beside it and sets none.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-exec)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-exec)
endif()
# Resource sources are UTF-8 so that the Italian texts stay readable.
# A macro defined twice with two values must stop the build, not pick one.
set(CMAKE_RC_FLAGS_INIT "-c 65001 --preprocessor-arg=-Werror")
