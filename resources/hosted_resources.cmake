# The hosted flavour's compiled resources: the same script the DLL links,
# compiled by windres to a .res file that the hosted stand-in resource loader
# reads, so both flavours see one compiled copy of every resource.
if(NOT DEZARIZ_FLAVOUR STREQUAL "hosted")
  return()
endif()

find_program(DEZARIZ_WINDRES x86_64-w64-mingw32-windres REQUIRED)
set(DEZARIZ_HOSTED_RES ${CMAKE_CURRENT_BINARY_DIR}/dezariz.res CACHE INTERNAL "")

# windres runs the C preprocessor, which writes the include list as a depfile,
# so that a change to any included script or generated picture rebuilds it.
add_custom_command(
  OUTPUT ${DEZARIZ_HOSTED_RES}
  COMMAND ${DEZARIZ_WINDRES} -c 65001 --preprocessor-arg=-Werror
          -I ${DEZARIZ_RESOURCE_DIR} -I ${DEZARIZ_GENERATED_DIR} -I ${DEZARIZ_L10N_DIR}/it
          --preprocessor-arg=-MD --preprocessor-arg=-MT --preprocessor-arg=${DEZARIZ_HOSTED_RES}
          --preprocessor-arg=-MF --preprocessor-arg=${DEZARIZ_HOSTED_RES}.d
          -i ${DEZARIZ_RESOURCE_DIR}/dezariz.rc -o ${DEZARIZ_HOSTED_RES} -O res
  DEPENDS ${DEZARIZ_RESOURCE_DIR}/dezariz.rc
  DEPFILE ${DEZARIZ_HOSTED_RES}.d
  COMMENT "Compiling the resource script for the hosted flavour"
  VERBATIM)
add_custom_target(dezariz_hosted_resources DEPENDS ${DEZARIZ_HOSTED_RES})
if(DEZARIZ_RESOURCE_DEPENDS)
  add_dependencies(dezariz_hosted_resources ${DEZARIZ_RESOURCE_DEPENDS})
endif()

# The stand-ins read the file at run time, from where the build put it.
add_dependencies(dezariz_platform dezariz_hosted_resources)
target_compile_definitions(dezariz_platform PRIVATE DEZARIZ_HOSTED_RESOURCE_FILE="${DEZARIZ_HOSTED_RES}")
