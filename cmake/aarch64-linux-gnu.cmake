# The hosted flavour for aarch64 Linux with Debian's cross compiler; ctest runs
# the programs under qemu-user with the cross libraries as their root. The
# module's code on an Arm64 processor, with the sanitizers, where no Arm64
# Windows can run the suites.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# LeakSanitizer needs ptrace, which qemu-user does not give (and ASan reads its
# options from /proc/self/environ, qemu's own): the leak check is
# the native hosted run's.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env ASAN_OPTIONS=detect_leaks=0 /usr/bin/qemu-aarch64-static -L /usr/aarch64-linux-gnu)
