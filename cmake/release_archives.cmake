# CPack's post-build step for the release archives (CPACK_POST_BUILD_SCRIPTS):
# each archive is written again from its unpacked tree, which lists every
# folder once (CPack lists bin/ once per component that installs into it),
# and SHA256SUMS beside them names each archive as `sha256sum -c` reads it.
set(sums "")
list(SORT CPACK_PACKAGE_FILES)
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(folder ${archive} DIRECTORY)
  get_filename_component(name ${archive} NAME)
  set(unpacked ${folder}/_unpacked)
  file(REMOVE_RECURSE ${unpacked})
  file(MAKE_DIRECTORY ${unpacked})
  file(ARCHIVE_EXTRACT INPUT ${archive} DESTINATION ${unpacked})
  file(GLOB top RELATIVE ${unpacked} ${unpacked}/*)
  list(LENGTH top count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${name} should hold one top-level folder, not: ${top}")
  endif()
  file(REMOVE ${archive})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip ${top}
    WORKING_DIRECTORY ${unpacked} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot write ${name} again: ${result}")
  endif()
  file(REMOVE_RECURSE ${unpacked})
  file(SHA256 ${archive} sum)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
# The archives are made in a working folder and copied to CPACK_PACKAGE_DIRECTORY afterwards.
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${sums}")
