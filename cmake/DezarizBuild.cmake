# Build settings shared by every target, and the one helper that makes a test.

# The warnings every compiler of the build is given, GCC and clang alike, for
# targets and for the programs compiled by a command of their own (the picture
# generator, which runs on the build machine).
set(DEZARIZ_WARNING_FLAGS -Wall -Wextra -Wpedantic -Werror -Wno-unused-parameter)

# The win64 flavour for Arm64 (the win-arm64 preset, zig's clang and lld-link)
# differs from the x64 one only where a tool does.
set(DEZARIZ_ARM64 OFF)
if(DEZARIZ_FLAVOUR STREQUAL "win64" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "ARM64")
  set(DEZARIZ_ARM64 ON)
endif()

add_library(dezariz_options INTERFACE)
# Generator expressions keep the compiler's flags away from windres.
target_compile_options(dezariz_options INTERFACE "$<$<COMPILE_LANGUAGE:C,CXX>:${DEZARIZ_WARNING_FLAGS}>")

if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  # SIMDe (common/nul_scan.h) from the build machine: only its own folder goes
  # on the include path, the rest of /usr/include must stay out.
  find_path(DEZARIZ_SIMDE_DIR simde/x86/sse2.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
  if(NOT DEZARIZ_SIMDE_DIR)
    message(FATAL_ERROR "simde/x86/sse2.h not found: it comes with the Debian package libsimde-dev")
  endif()
  set(simde_include ${CMAKE_BINARY_DIR}/simde-include)
  file(MAKE_DIRECTORY ${simde_include})
  file(CREATE_LINK ${DEZARIZ_SIMDE_DIR}/simde ${simde_include}/simde SYMBOLIC)
  target_include_directories(dezariz_options SYSTEM INTERFACE ${simde_include})
endif()

if(DEZARIZ_FLAVOUR STREQUAL "win64")
  # Static C++ runtime: the module may import system DLLs only.
  target_link_options(dezariz_options INTERFACE -static -static-libgcc -static-libstdc++)
  # DLLs with page-aligned sections in the file: the loader maps them instead
  # of copying every section on every load.
  set(dll_link "-Wl$<COMMA>--file-alignment$<COMMA>4096")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")  # lld aligns sections to pages already, and warns at the option
    list(APPEND dll_link "-Wl$<COMMA>--section-alignment$<COMMA>4096")
  endif()
  # The modules use Vista's API (the public header says so); both linkers
  # would otherwise stamp the images as needing Windows NT 4.0.
  if(NOT DEZARIZ_ARM64)  # lld-link writes 6.0 there already
    list(APPEND dll_link "-Wl$<COMMA>--major-os-version$<COMMA>6$<COMMA>--minor-os-version$<COMMA>0"
      "-Wl$<COMMA>--major-subsystem-version$<COMMA>6$<COMMA>--minor-subsystem-version$<COMMA>0")
  endif()
  target_link_options(dezariz_options INTERFACE "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:${dll_link}>")
  target_compile_definitions(dezariz_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  if(DEZARIZ_ARM64)
    # zig's driver has no --push-state either; cmake/zig/driver hands the
    # archive to lld-link whole.
    set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # GCC's driver adds the thread library that the posix libstdc++ needs;
    # clang's does not (lld finds its symbols wherever it stands on the line).
    target_link_libraries(dezariz_options INTERFACE winpthread)
    # lld's MinGW driver has no --push-state, which CMake uses for a whole
    # archive when the GNU linker it finds has it.
    set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
  endif()
elseif(DEZARIZ_SANITIZE_THREAD)
  if(DEZARIZ_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer do not build together: set one of DEZARIZ_SANITIZE_THREAD and DEZARIZ_SANITIZE")
  endif()
  target_compile_options(dezariz_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=thread -fno-omit-frame-pointer>)
  target_link_options(dezariz_options INTERFACE -fsanitize=thread)
elseif(DEZARIZ_SANITIZE OR DEZARIZ_FUZZ)
  target_compile_options(dezariz_options INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer>)
  target_link_options(dezariz_options INTERFACE -fsanitize=address,undefined)
endif()

# Hardening of the module's own code, kept apart from the warning flags above.
# The fortified string and stdio calls come from mingw-w64's libssp, linked
# statically like the rest of the runtime; the guard and its failure handlers
# are the module's own (platform/win32/stack_guard.cpp), seeded by a
# constructor that the C runtime's DLL start-up runs before DllMain. Fortification needs the optimiser, which every win64 build type but
# Debug has.
add_library(dezariz_hardening INTERFACE)
if(DEZARIZ_FLAVOUR STREQUAL "win64")
  target_compile_options(dezariz_hardening INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:-fstack-protector-strong -D_FORTIFY_SOURCE=2>)
  target_link_options(dezariz_hardening INTERFACE -fstack-protector-strong)
endif()

if(DEZARIZ_FUZZ)
  if(NOT DEZARIZ_FLAVOUR STREQUAL "hosted" OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "DEZARIZ_FUZZ needs the hosted flavour on clang (the hosted-clang preset): libFuzzer comes with clang")
  endif()
  # Every library the fuzzers link is instrumented for coverage (on top of the
  # sanitizers above), so that libFuzzer sees the paths inside the module's
  # code, not only its own.
  target_compile_options(dezariz_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=fuzzer-no-link -O1>)
endif()

if(DEZARIZ_ARM64)
  find_program(DEZARIZ_PE_PYTHON python3 REQUIRED)
elseif(DEZARIZ_FLAVOUR STREQUAL "win64")
  find_program(DEZARIZ_OBJCOPY x86_64-w64-mingw32-objcopy)
  if(NOT DEZARIZ_OBJCOPY)
    message(FATAL_ERROR "x86_64-w64-mingw32-objcopy not found: it comes with the Debian package binutils-mingw-w64-x86-64")
  endif()
  find_program(DEZARIZ_PE_PYTHON python3 REQUIRED)
endif()

# Moves a DLL's debug information to TARGET.dll.debug after every link and
# leaves a GNU debug link to it, so that the loader maps no debug sections.
# objcopy stamps a PE it rewrites with the current time unless
# SOURCE_DATE_EPOCH says otherwise; 0 keeps the timestamp 0 that the link is
# told to leave, so the output stays the same from build to build.
# Call it in the folder that defines the target: a post-build step can only be
# attached there.
#
# The link also writes a build identifier (a CodeView record in the debug
# directory, a hash of the output) that the DLL and its debug file share, so
# crash tools can match the two; and the step leaves .rsrc read-only, which
# GNU ld marks writable: every resource page would otherwise be a
# copy-on-write page that Windows charges to the commit of each process that
# loads the DLL. lld's export table, which starts at ordinal 0 with an empty
# slot, is given ordinal base 1 and one slot per export, as GNU ld writes it.
#
# lld-link (the Arm64 build) writes no debug sections into the image but a
# TARGET.pdb beside it, named by the CodeView record; mingw's objcopy cannot
# read Arm64 images anyway. There only the two PE mends run.
function(dezariz_split_debug target)
  if(DEZARIZ_ARM64)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${DEZARIZ_PE_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/pe_readonly_resources.py $<TARGET_FILE:${target}>
      COMMAND ${DEZARIZ_PE_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/pe_export_base.py $<TARGET_FILE:${target}>
      COMMENT "Leaving the resources of $<TARGET_FILE_NAME:${target}> read-only"
      VERBATIM)
    return()
  endif()
  target_link_options(${target} PRIVATE -Wl,--no-insert-timestamp -Wl,--build-id)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${DEZARIZ_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
            ${DEZARIZ_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug $<TARGET_FILE:${target}>
    COMMAND ${DEZARIZ_PE_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/pe_readonly_resources.py $<TARGET_FILE:${target}>
    COMMAND ${DEZARIZ_PE_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/pe_export_base.py $<TARGET_FILE:${target}>
    COMMENT "Moving the debug information of $<TARGET_FILE_NAME:${target}> to $<TARGET_FILE_NAME:${target}>.debug"
    VERBATIM)
endfunction()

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
  target_link_libraries(${L_NAME} PRIVATE dezariz_hardening)
  if(DEZARIZ_FLAVOUR STREQUAL "win64")
    # The module's code neither throws nor catches. Without exception support it
    # links no part of the static C++ runtime that sets itself up when the DLL
    # is attached (the emergency exception pool: a 74 KB malloc, a mutex and an
    # atexit entry on every load), so the attach does only its own steps.
    target_compile_options(${L_NAME} PRIVATE -fno-exceptions)
  endif()
  if(DEZARIZ_ARM64)
    # Nor type information: zig's static C++ runtime, which would bring it,
    # marks libunwind's names for export from whatever DLL links it, so the
    # module's DLLs link without that runtime (dezariz_module_dll).
    target_compile_options(${L_NAME} PRIVATE -fno-rtti)
  endif()
endfunction()

# The public header, below every layer, with the version header that the
# build writes from project()'s version beside it.
set(DEZARIZ_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include)
configure_file(${PROJECT_SOURCE_DIR}/cmake/oupm_version.h.in ${DEZARIZ_GENERATED_INCLUDE_DIR}/dezariz/oupm_version.h @ONLY)
add_library(dezariz_interface INTERFACE)
target_include_directories(dezariz_interface INTERFACE ${PROJECT_SOURCE_DIR}/include ${DEZARIZ_GENERATED_INCLUDE_DIR})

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

include(GoogleTest)

# Every ctest case is bounded in time, so that a hang fails where it hangs.
# The project default, for the cases that name no TIMEOUT of their own; the
# longer ones name theirs (DEZARIZ_LONG_TEST_TIMEOUT) where they are added.
# tests/support/timeouts_check.py fails when any case is left without one.
set(DEZARIZ_TEST_TIMEOUT 300)
set(DEZARIZ_LONG_TEST_TIMEOUT 600)

# Gives the calling directory's cases that name no TIMEOUT the project
# default, once the directory's tests are all defined. dezariz_test and
# dezariz_fuzzer call it; a directory with only add_test calls calls it itself.
function(dezariz_bound_directory_tests)
  get_property(done DIRECTORY PROPERTY DEZARIZ_TIMEOUTS_DEFERRED)
  if(NOT done)
    set_property(DIRECTORY PROPERTY DEZARIZ_TIMEOUTS_DEFERRED TRUE)
    cmake_language(DEFER CALL dezariz_default_timeouts_for_directory_tests)
  endif()
endfunction()

function(dezariz_default_timeouts_for_directory_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${DEZARIZ_TEST_TIMEOUT})
    endif()
  endforeach()
endfunction()
# The top directory's own cases: the Wine prefix's fixtures, the install check.
dezariz_bound_directory_tests()

if(DEZARIZ_FLAVOUR STREQUAL "win64")
  # Every test under Wine runs in one fresh prefix per ctest run: a fixture
  # makes it before the first test and removes it after the last, so that
  # `ctest --preset win64` needs nothing prepared. (Listing a suite's tests at
  # build time uses the project's reused prefix instead; see tools/wine-exec.)
  set(DEZARIZ_CTEST_WINE_PREFIX ${CMAKE_BINARY_DIR}/ctest-wine-prefix)
  add_test(NAME wine_prefix_setup
    COMMAND bash ${PROJECT_SOURCE_DIR}/tools/wine-prefix-make --fresh ${DEZARIZ_CTEST_WINE_PREFIX})
  add_test(NAME wine_prefix_cleanup
    COMMAND bash ${PROJECT_SOURCE_DIR}/tools/wine-prefix-remove ${DEZARIZ_CTEST_WINE_PREFIX})
  set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix LABELS "win64;wine_prefix")
  set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix LABELS "win64;wine_prefix")
  set(DEZARIZ_WINE_TEST_PROPERTIES FIXTURES_REQUIRED wine_prefix ENVIRONMENT WINEPREFIX=${DEZARIZ_CTEST_WINE_PREFIX})
endif()

# Gives every test of the calling directory that runs under Wine the prefix
# fixture, once the directory's tests are all defined. dezariz_test calls it;
# a directory with only add_test calls calls it itself.
function(dezariz_wine_tests_use_prefix)
  get_property(done DIRECTORY PROPERTY DEZARIZ_WINE_PREFIX_DEFERRED)
  if(done OR NOT DEZARIZ_FLAVOUR STREQUAL "win64")
    return()
  endif()
  set_property(DIRECTORY PROPERTY DEZARIZ_WINE_PREFIX_DEFERRED TRUE)
  cmake_language(DEFER CALL dezariz_wine_prefix_for_directory_tests)
endfunction()

function(dezariz_wine_prefix_for_directory_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    if(NOT test MATCHES "^wine_prefix_")
      set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT WINEPREFIX=${DEZARIZ_CTEST_WINE_PREFIX})
    endif()
  endforeach()
endfunction()

# dezariz_test(NAME name SOURCES a.cpp ... [LIBS lib ...] [LABELS label ...]
#              [PROPERTIES prop value ...] [EXPORT] [INTERNAL])
# Makes a GoogleTest program and registers each of its tests with ctest as
# NAME.Suite.Case, so that `ctest -R` reaches one test and `ctest -R NAME` the
# whole program; in the win64 flavour ctest runs them under Wine through the
# toolchain's emulator.
#   EXPORT: the suite reaches the module through tests/support/module_under_test.h
#           (linked in when hosted, the real DLL under Wine).
#   INTERNAL: the suite links the module's code directly, in either flavour.
#   PROPERTIES: further test properties for every case (RESOURCE_LOCK ...).
function(dezariz_test)
  cmake_parse_arguments(T "EXPORT;INTERNAL" "NAME" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE dezariz_options dezariz_tree dezariz_test_support gtest_main ${T_LIBS})
  if(T_INTERNAL AND DEZARIZ_FLAVOUR STREQUAL "win64")
    target_link_libraries(${T_NAME} PRIVATE dezariz_core)
  endif()
  if(T_EXPORT AND DEZARIZ_FLAVOUR STREQUAL "win64")
    add_dependencies(${T_NAME} dezariz)
  endif()
  dezariz_wine_tests_use_prefix()  # for the plain tests beside this suite
  dezariz_bound_directory_tests()
  gtest_discover_tests(${T_NAME}
    TEST_PREFIX "${T_NAME}."
    # Under Wine the first listing may have to make the reused prefix first.
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT ${DEZARIZ_TEST_TIMEOUT} ${T_PROPERTIES} ${DEZARIZ_WINE_TEST_PROPERTIES})
  # The discovery script splits a list-valued property such as LABELS, so the
  # labels are set by a file of their own that ctest reads after the list.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake)
  # Under Wine a program that crashes may still end with status 0: a case
  # passes only when GoogleTest said so, and fails when it said otherwise.
  set(outcome "")
  if(DEZARIZ_FLAVOUR STREQUAL "win64")
    set(outcome [=[ PASS_REGULAR_EXPRESSION "\\[  PASSED  \\]" FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]"]=])
  endif()
  file(WRITE ${labels_file}
    "if(${T_NAME}_TESTS)\n  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${DEZARIZ_FLAVOUR};${T_LABELS}\"${outcome})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# dezariz_fuzzer(NAME name SOURCES a.cpp ... [LIBS lib ...] SEEDS folder [LABELS label ...])
# A libFuzzer program, built only by the hosted-clang preset, and a ctest case
# NAME_seeds that replays the committed seeds once without fuzzing.
function(dezariz_fuzzer)
  cmake_parse_arguments(F "" "NAME;SEEDS" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT DEZARIZ_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE dezariz_options dezariz_tree dezariz_interface ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  add_test(NAME ${F_NAME}_seeds COMMAND ${F_NAME} -runs=0 ${F_SEEDS})
  dezariz_bound_directory_tests()
  # Replaying every seed under ASan and UBSan is the slow part of the hosted run.
  set_tests_properties(${F_NAME}_seeds PROPERTIES LABELS "hosted;fuzz;${F_LABELS}" TIMEOUT ${DEZARIZ_LONG_TEST_TIMEOUT})
endfunction()
