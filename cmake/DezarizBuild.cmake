# Build settings shared by every target, and the one helper that makes a test.

add_library(dezariz_options INTERFACE)
# Generator expressions keep the compiler's flags away from windres.
target_compile_options(dezariz_options INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Wpedantic -Werror -Wno-unused-parameter>)

if(DEZARIZ_FLAVOUR STREQUAL "win64")
  # Static C++ runtime: the module may import system DLLs only.
  target_link_options(dezariz_options INTERFACE -static -static-libgcc -static-libstdc++)
  target_compile_definitions(dezariz_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
elseif(DEZARIZ_SANITIZE)
  target_compile_options(dezariz_options INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer>)
  target_link_options(dezariz_options INTERFACE -fsanitize=address,undefined)
endif()

# The module's layers, from the bottom: platform, common, then plugin and
# autoconfig side by side, then module. Each is one library whose include root
# holds only its own folder, at its path from the project root, so that a
# layer's sources find their own headers and those of the layers they depend
# on, and an include of a higher or sibling layer does not compile.
#   dezariz_layer(NAME target DIR folder SOURCES a.cpp ... [DEPENDS lower ...])
function(dezariz_layer)
  cmake_parse_arguments(L "" "NAME;DIR" "SOURCES;DEPENDS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${L_NAME})
  get_filename_component(parent ${root}/${L_DIR} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${L_DIR} ${root}/${L_DIR} SYMBOLIC)
  add_library(${L_NAME} STATIC ${L_SOURCES})
  target_include_directories(${L_NAME} PUBLIC ${root})
  target_link_libraries(${L_NAME} PUBLIC dezariz_options ${L_DEPENDS})
endfunction()

# The public header, below every layer.
add_library(dezariz_interface INTERFACE)
target_include_directories(dezariz_interface INTERFACE ${PROJECT_SOURCE_DIR}/include)

# Tests, benchmarks and the host name their own files from the project root;
# the module's layers never see it.
add_library(dezariz_tree INTERFACE)
target_include_directories(dezariz_tree INTERFACE ${PROJECT_SOURCE_DIR})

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
  target_link_libraries(${T_NAME} PRIVATE dezariz_options dezariz_tree dezariz_test_support gtest_main ${T_LIBS})
  if(T_INTERNAL AND DEZARIZ_FLAVOUR STREQUAL "win64")
    target_link_libraries(${T_NAME} PRIVATE dezariz_core)
  endif()
  if(T_EXPORT AND DEZARIZ_FLAVOUR STREQUAL "win64")
    add_dependencies(${T_NAME} dezariz)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${DEZARIZ_FLAVOUR};${T_LABELS}" TIMEOUT 600)
endfunction()
