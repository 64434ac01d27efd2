# What `cmake --install` writes: the folder an integrator ships.
#   bin/dezariz.dll                 the module, without debug sections
#   bin/dezariz.dll.debug           its debug information, named by the module's GNU debug link
#   include/dezariz/oupm.h          the integrators' header, and oupm_version.h, which it includes
#   lib/libdezariz.dll.a            the import library, for a host that links the export
#   lib/dezariz.lib, lib/dezariz.def the same for MSVC and clang-cl hosts (a COFF short-import
#                                   library made by llvm-dlltool from the module's .def)
#   lib/pkgconfig/dezariz.pc        for makefile and MSYS2 hosts (pkg-config)
#   share/dezariz/cmake/mingw-w64-x86_64.cmake  the toolchain file of the package route
#                                   (zig-aarch64-windows.cmake in the Arm64 tree)
#   bin/dezariz-LL.dll              each language module built from resources/l10n/LL.po
#                                   (component `languages`, installed by default), with its
#   bin/dezariz-LL.dll.debug        debug file (component `debug`)
#   lib/cmake/dezariz/              the CMake package: targets dezariz::oupm, dezariz::module and
#                                   one dezariz::module_LL per language module
#   share/doc/dezariz/              README.md, CONTRIBUTING.md, CHANGELOG.md, LICENSE and the
#                                   guides in docs/
# The debug files are a component of their own, `debug`, installed by default
# too; the release archive (CPack, below) puts them into an archive apart.
# The command-line host and the stand-in option library go only into the
# `tools` component: `cmake --install build/win64 --component tools --prefix DIR`.
#
# Included from the folder that defines the module target: a post-build step
# can only be attached there.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/include/dezariz/oupm.h ${DEZARIZ_GENERATED_INCLUDE_DIR}/dezariz/oupm_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/dezariz COMPONENT module)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CONTRIBUTING.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT module)
# The README's links into docs/ hold in the installed folder too.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT module
  FILES_MATCHING PATTERN "*.md")

if(NOT DEZARIZ_FLAVOUR STREQUAL "win64")
  return()
endif()

get_target_property(module_dir dezariz SOURCE_DIR)
if(NOT module_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
  message(FATAL_ERROR "cmake/DezarizInstall.cmake must be included where the dezariz target is defined (${module_dir})")
endif()

# The DLL the tests load is the very file that is installed: the split
# happens at build time.
dezariz_split_debug(dezariz)

# What names a target's debug file, and the archives' processor: the Arm64
# tree's lld-link writes TARGET.pdb where the x64 split writes TARGET.dll.debug.
if(DEZARIZ_ARM64)
  set(DEZARIZ_PACKAGE_ARCH arm64)
  set(DEZARIZ_PACKAGE_PROCESSOR ARM64)
  set(DEZARIZ_DLLTOOL_MACHINE arm64)
  function(dezariz_debug_file out target)
    set(${out} "$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.pdb" PARENT_SCOPE)
  endfunction()
else()
  set(DEZARIZ_PACKAGE_ARCH win64)
  set(DEZARIZ_PACKAGE_PROCESSOR x86_64)
  set(DEZARIZ_DLLTOOL_MACHINE i386:x86-64)
  function(dezariz_debug_file out target)
    set(${out} "$<TARGET_FILE:${target}>.debug" PARENT_SCOPE)
  endfunction()
endif()

install(PROGRAMS $<TARGET_FILE:dezariz> DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT module)
dezariz_debug_file(debug_file dezariz)
install(FILES ${debug_file} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT debug)
# For a host that calls the header's prototype rather than GetProcAddress.
install(FILES $<TARGET_LINKER_FILE:dezariz> DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT module)
# The same for a host built with MSVC or clang-cl, which read neither GNU
# import libraries nor mingw's: an MSVC-style one from the .def, for the
# module's processor (lld-link takes an x64 one into an Arm64 program without
# a word, and the program faults at its first call).
find_program(DEZARIZ_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool REQUIRED)  # Debian's llvm-14
# Made with the module, so that whatever builds the module can install it.
set(msvc_import_library ${CMAKE_BINARY_DIR}/package/dezariz.lib)
add_custom_command(TARGET dezariz POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
  COMMAND ${DEZARIZ_DLLTOOL} -m ${DEZARIZ_DLLTOOL_MACHINE} -d ${PROJECT_SOURCE_DIR}/module/dezariz.def -l ${msvc_import_library}
  VERBATIM)
install(FILES ${msvc_import_library} ${PROJECT_SOURCE_DIR}/module/dezariz.def DESTINATION ${CMAKE_INSTALL_LIBDIR}
  COMPONENT module)
configure_file(${PROJECT_SOURCE_DIR}/cmake/dezariz.pc.in ${CMAKE_BINARY_DIR}/package/dezariz.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/dezariz.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT module)
# The toolchain file the README's CMAKE_PREFIX_PATH route names, for the
# tree's processor only: the Arm64 package refuses a project the x64 one
# configures. The Arm64 one stands alone with the pinned zig's version.
if(DEZARIZ_ARM64)
  set(host_toolchain ${CMAKE_BINARY_DIR}/package/zig-aarch64-windows.cmake)
  file(STRINGS ${PROJECT_SOURCE_DIR}/tools/lib/zig-pin.sh pin REGEX "^DEZARIZ_ZIG_VERSION=")
  string(REPLACE "DEZARIZ_ZIG_VERSION=" "" pin "${pin}")
  file(READ ${PROJECT_SOURCE_DIR}/cmake/zig-aarch64-windows.cmake toolchain)
  file(WRITE ${host_toolchain} "set(DEZARIZ_ZIG_PINNED_VERSION ${pin})\n${toolchain}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/lib/zig-pin.sh
    ${PROJECT_SOURCE_DIR}/cmake/zig-aarch64-windows.cmake)
else()
  set(host_toolchain ${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake)
endif()
install(FILES ${host_toolchain} DESTINATION ${CMAKE_INSTALL_DATADIR}/dezariz/cmake COMPONENT module)

# The language modules: every translation's, not the pseudo locale's (a
# measuring aid of the build). Each was split like the module where its
# target is defined (resources/l10n.cmake).
set(DEZARIZ_INSTALLED_LANGUAGES "")
foreach(pair IN LISTS DEZARIZ_LANGUAGE_MODULES)
  string(REPLACE "|" ";" pair ${pair})
  list(GET pair 0 language_target)
  if(language_target STREQUAL "dezariz-pseudo")
    continue()
  endif()
  install(PROGRAMS $<TARGET_FILE:${language_target}> DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT languages)
  dezariz_debug_file(debug_file ${language_target})
  install(FILES ${debug_file} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT debug)
  string(REPLACE "dezariz-" "" language ${language_target})
  list(APPEND DEZARIZ_INSTALLED_LANGUAGES ${language})
endforeach()

# The package: written by hand rather than exported, since the module's
# targets are the build's own layers; the two imported targets name the
# installed files alone. Its version is the project's, and a host asking for
# 1.x takes any 1.y.
include(CMakePackageConfigHelpers)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/dezariz)
set(DEZARIZ_IMPORT_LIBRARY_NAME ${CMAKE_IMPORT_LIBRARY_PREFIX}dezariz${CMAKE_IMPORT_LIBRARY_SUFFIX})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/dezarizConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/dezarizConfig.cmake
  INSTALL_DESTINATION ${package_dir}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_BINDIR CMAKE_INSTALL_LIBDIR)
# Independent of the pointer size here: the package itself refuses any target
# but 64-bit Windows, with a message that says so.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/dezarizConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/package/dezarizConfig.cmake ${CMAKE_BINARY_DIR}/package/dezarizConfigVersion.cmake
  DESTINATION ${package_dir} COMPONENT module)

# For testers: the host beside the module (it loads dezariz.dll from its own
# folder), the stand-in option library with its sample descriptions apart.
install(TARGETS dezariz-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools EXCLUDE_FROM_ALL)
dezariz_debug_file(debug_file dezariz-host)
install(FILES ${debug_file} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools EXCLUDE_FROM_ALL)
set(standin_dir ${CMAKE_INSTALL_DATADIR}/dezariz/option-library-standin)
install(PROGRAMS $<TARGET_FILE:qdpscssx_standin_full> DESTINATION ${standin_dir} COMPONENT tools EXCLUDE_FROM_ALL)
install(FILES $<TARGET_FILE_DIR:qdpscssx_standin_full>/qdpscssx.txt DESTINATION ${standin_dir}
  COMPONENT tools EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/option_library_standin/samples/
  DESTINATION ${standin_dir}/samples COMPONENT tools EXCLUDE_FROM_ALL)

# The release archive, by `cpack --config build/win64/CPackConfig.cmake`:
# dezariz-VERSION-win64.zip holds the install tree of the default components
# but the debug files, which go into dezariz-VERSION-win64-debug.zip; both in
# build/win64/release/, with SHA256SUMS. `languages` is the language modules'
# component. Both unpack into one folder dezariz-VERSION-win64/, so the debug
# files land beside their modules. The Arm64 tree writes dezariz-VERSION-arm64.zip
# and dezariz-VERSION-arm64-debug.zip (with the .pdb files) the same way.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME dezariz)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/release)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL module languages debug)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENT_MODULE_GROUP release)
set(CPACK_COMPONENT_LANGUAGES_GROUP release)
set(CPACK_COMPONENT_DEBUG_GROUP debug)
set(CPACK_ARCHIVE_RELEASE_FILE_NAME dezariz-${PROJECT_VERSION}-${DEZARIZ_PACKAGE_ARCH})
set(CPACK_ARCHIVE_DEBUG_FILE_NAME dezariz-${PROJECT_VERSION}-${DEZARIZ_PACKAGE_ARCH}-debug)
set(CPACK_PACKAGE_FILE_NAME dezariz-${PROJECT_VERSION}-${DEZARIZ_PACKAGE_ARCH})
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/release_archives.cmake)
include(CPack)

# The release archives, made in a scratch folder, against the install tree.
add_test(NAME release_archive_check
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/check_release_archive.sh
          ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR})
set_tests_properties(release_archive_check PROPERTIES LABELS "win64;install;binary" TIMEOUT 1200)

# Installs into a scratch folder and checks what an integrator gets.
add_test(NAME install_check
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/check_install.sh
          ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} $<TARGET_FILE:dezariz>
          ${PROJECT_SOURCE_DIR}/tools/wine-exec ${PROJECT_VERSION} "${DEZARIZ_INSTALLED_LANGUAGES}")
set_tests_properties(install_check PROPERTIES LABELS "win64;install;binary" TIMEOUT ${DEZARIZ_LONG_TEST_TIMEOUT})
