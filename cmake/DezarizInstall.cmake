# What `cmake --install` writes: the folder an integrator ships.
#   bin/dezariz.dll            the module, without debug sections
#   bin/dezariz.dll.debug      its debug information, named by the module's GNU debug link
#   include/dezariz/oupm.h     the integrators' header
#   share/doc/dezariz/         README.md and LICENSE
# The command-line host and the stand-in option library go only into the
# `tools` component: `cmake --install build/win64 --component tools --prefix DIR`.
#
# Included from the folder that defines the module target: a post-build step
# can only be attached there.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/include/dezariz/oupm.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/dezariz COMPONENT module)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT module)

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

# install(TARGETS) would add the import library, which no host uses: the
# module is loaded by name and queried through its one export.
install(PROGRAMS $<TARGET_FILE:dezariz> DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT module)
install(FILES $<TARGET_FILE:dezariz>.debug DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT module)

# For testers: the host beside the module (it loads dezariz.dll from its own
# folder), the stand-in option library with its sample descriptions apart.
install(TARGETS dezariz-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools EXCLUDE_FROM_ALL)
set(standin_dir ${CMAKE_INSTALL_DATADIR}/dezariz/option-library-standin)
install(PROGRAMS $<TARGET_FILE:qdpscssx_standin_full> DESTINATION ${standin_dir} COMPONENT tools EXCLUDE_FROM_ALL)
install(FILES $<TARGET_FILE_DIR:qdpscssx_standin_full>/qdpscssx.txt DESTINATION ${standin_dir}
  COMPONENT tools EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/option_library_standin/samples/
  DESTINATION ${standin_dir}/samples COMPONENT tools EXCLUDE_FROM_ALL)

# Installs into a scratch folder and checks what an integrator gets.
add_test(NAME install_check
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/check_install.sh
          ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} $<TARGET_FILE:dezariz>
          ${PROJECT_SOURCE_DIR}/tools/wine-exec)
set_tests_properties(install_check PROPERTIES LABELS "win64;install;binary" TIMEOUT 600)
