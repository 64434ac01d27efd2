# The pictures: tools/imagegen draws every bitmap, icon and cursor into the
# generated folder, where the resource script finds them by name. The
# generator runs on the build machine, so it is compiled with the build
# machine's own compiler in both flavours (the cross build's compiler makes
# Windows programs).
find_program(DEZARIZ_NATIVE_CXX NAMES c++ g++ clang++ REQUIRED)
set(imagegen_dir ${PROJECT_SOURCE_DIR}/tools/imagegen)
set(imagegen_sources canvas.cpp catalogue.cpp draw_common.cpp draw_finishing.cpp draw_icons.cpp draw_layout.cpp
                     draw_printer.cpp draw_symbols.cpp encode.cpp font.cpp main.cpp)
set(imagegen_headers canvas.h catalogue.h encode.h font.h pictures.h)
list(TRANSFORM imagegen_sources PREPEND ${imagegen_dir}/)
list(TRANSFORM imagegen_headers PREPEND ${imagegen_dir}/)
set(DEZARIZ_IMAGEGEN ${CMAKE_BINARY_DIR}/tools/imagegen CACHE INTERNAL "")
set(DEZARIZ_IMAGES_MANIFEST ${DEZARIZ_GENERATED_DIR}/imagegen.manifest CACHE INTERNAL "")

add_custom_command(OUTPUT ${DEZARIZ_IMAGEGEN}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tools
  COMMAND ${DEZARIZ_NATIVE_CXX} -std=c++20 -O2 ${DEZARIZ_WARNING_FLAGS}
          -I${PROJECT_SOURCE_DIR} ${imagegen_sources} -o ${DEZARIZ_IMAGEGEN}
  DEPENDS ${imagegen_sources} ${imagegen_headers}
  COMMENT "Building the picture generator with the build machine's compiler"
  VERBATIM)

# The manifest is written last, so it stands for the whole set of pictures.
add_custom_command(OUTPUT ${DEZARIZ_IMAGES_MANIFEST}
  COMMAND ${DEZARIZ_IMAGEGEN} ${DEZARIZ_GENERATED_DIR}
  DEPENDS ${DEZARIZ_IMAGEGEN}
  COMMENT "Drawing the bitmaps, icons and cursor"
  VERBATIM)
add_custom_target(dezariz_images ALL DEPENDS ${DEZARIZ_IMAGES_MANIFEST})

set(DEZARIZ_RESOURCE_DEPENDS ${DEZARIZ_RESOURCE_DEPENDS} dezariz_images CACHE INTERNAL "")
# The script only names the pictures, so its compiler's dependency scan does
# not see them: recompile it whenever they are drawn again.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/dezariz.rc DIRECTORY ${PROJECT_SOURCE_DIR}
  APPEND PROPERTY OBJECT_DEPENDS ${DEZARIZ_IMAGES_MANIFEST})
