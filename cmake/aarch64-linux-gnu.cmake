# The hosted flavour for aarch64 Linux with Debian's cross compiler; ctest runs
# the programs under qemu-user with the cross libraries as their root. The
# module's code on an Arm64 processor, with the sanitizers, where no Arm64
# Windows can run the suites.
# What tools/ensure-deps installs for it, named where it is missing.
foreach(pair /usr/bin/aarch64-linux-gnu-g++|g++-aarch64-linux-gnu
             /usr/aarch64-linux-gnu/lib/libasan.so.8|libasan8-arm64-cross
             /usr/aarch64-linux-gnu/lib/libubsan.so.1|libubsan1-arm64-cross
             /usr/bin/qemu-aarch64-static|qemu-user-static)
  string(REPLACE "|" ";" pair ${pair})
  list(GET pair 0 file)
  list(GET pair 1 package)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: it comes with the Debian package ${package}")
  endif()
endforeach()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# GCC marks the scopes of SIMDe's inlined locals for ASan even inside the
# functions of common/nul_scan.h that are kept out of its view, which have no
# exit that clears the marks: a later frame on the same stack then reads as
# out of scope (list_release_test's second test, in a live list). The scope
# check stays with the native hosted run.
set(CMAKE_C_FLAGS_INIT -fno-sanitize-address-use-after-scope)
set(CMAKE_CXX_FLAGS_INIT -fno-sanitize-address-use-after-scope)
# LeakSanitizer needs ptrace, which qemu-user does not give (and ASan reads its
# options from /proc/self/environ, qemu's own): the leak check is
# the native hosted run's.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env ASAN_OPTIONS=detect_leaks=0 /usr/bin/qemu-aarch64-static -L /usr/aarch64-linux-gnu)
