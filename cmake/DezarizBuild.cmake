# Build settings shared by every target, and the one helper that makes a test.

add_library(dezariz_options INTERFACE)
# Generator expressions keep the compiler's flags away from windres.
target_compile_options(dezariz_options INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Wpedantic -Werror -Wno-unused-parameter>)
target_include_directories(dezariz_options INTERFACE ${PROJECT_SOURCE_DIR})

if(DEZARIZ_FLAVOUR STREQUAL "win64")
  # Static C++ runtime: the module may import system DLLs only.
  target_link_options(dezariz_options INTERFACE -static -static-libgcc -static-libstdc++)
  # DLLs with page-aligned sections in the file: the loader maps them instead
  # of copying every section on every load.
  target_link_options(dezariz_options INTERFACE
    "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:-Wl$<COMMA>--file-alignment$<COMMA>4096;-Wl$<COMMA>--section-alignment$<COMMA>4096>")
  target_compile_definitions(dezariz_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
elseif(DEZARIZ_SANITIZE)
  target_compile_options(dezariz_options INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer>)
  target_link_options(dezariz_options INTERFACE -fsanitize=address,undefined)
endif()

# GoogleTest from Debian's sources, compiled with this flavour's compiler.
set(gtest_disable_pthreads ${WIN32} CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(DEZARIZ_FLAVOUR STREQUAL "win64")
  target_link_options(gtest PUBLIC -static)
endif()

# dezariz_test(NAME name SOURCES a.cpp ... [LIBS lib ...] [LABELS label ...] [EXPORT] [INTERNAL])
# Makes a GoogleTest program and registers it; in the win64 flavour ctest runs
# it under Wine through the toolchain's emulator.
#   EXPORT: the suite reaches the module through tests/support/module_under_test.h
#           (linked in when hosted, the real DLL under Wine).
#   INTERNAL: the suite links the module's code directly, in either flavour.
function(dezariz_test)
  cmake_parse_arguments(T "EXPORT;INTERNAL" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE dezariz_options dezariz_test_support gtest_main ${T_LIBS})
  if(T_INTERNAL AND DEZARIZ_FLAVOUR STREQUAL "win64")
    target_link_libraries(${T_NAME} PRIVATE dezariz_core)
  endif()
  if(T_EXPORT AND DEZARIZ_FLAVOUR STREQUAL "win64")
    add_dependencies(${T_NAME} dezariz)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${DEZARIZ_FLAVOUR};${T_LABELS}" TIMEOUT 600)
endfunction()
