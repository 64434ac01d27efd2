# Texts: every caption, control text, menu item and string comes from a PO
# file. tools/l10n.d/generate.py writes one header per language into the
# generated folder, and the scripts name each text through L10N(...).
find_program(DEZARIZ_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)  # Debian's, which has polib
set(DEZARIZ_L10N_TOOLS ${PROJECT_SOURCE_DIR}/tools/l10n.d CACHE INTERNAL "")
set(DEZARIZ_L10N_GENERATOR ${DEZARIZ_L10N_TOOLS}/generate.py CACHE INTERNAL "")
set(DEZARIZ_L10N_DIR ${DEZARIZ_GENERATED_DIR}/l10n CACHE INTERNAL "")

set(DEZARIZ_SOURCE_PO ${CMAKE_CURRENT_SOURCE_DIR}/l10n/it.po CACHE INTERNAL "")

# dezariz_l10n_texts(NAME PO [SOURCE] [UNCHECKED] [MODULE DLL]): the header of language
# NAME, in ${DEZARIZ_L10N_DIR}/NAME/l10n_texts.h, made by target
# dezariz_l10n_NAME. With SOURCE, PO is a translation of it: what PO leaves
# untranslated, fuzzy or out of date keeps SOURCE's text. The generator runs
# the checks of tools/l10n check (all but the fit) first and fails the build
# on any fault; UNCHECKED (the pseudo locale, made from the checked source)
# leaves them out. MODULE: the DLL made of the texts, which a refusal
# removes with its debug file, so that no install or archive ships the
# module of the file's last good state.
function(dezariz_l10n_texts name po)
  cmake_parse_arguments(T "UNCHECKED" "MODULE" "" ${ARGN})
  set(header ${DEZARIZ_L10N_DIR}/${name}/l10n_texts.h)
  set(options "")
  if(T_MODULE)
    list(APPEND options --stale ${T_MODULE} --stale ${T_MODULE}.debug)
  endif()
  set(inputs ${po} ${T_UNPARSED_ARGUMENTS})
  set(outputs ${header})
  if(T_UNPARSED_ARGUMENTS)
    # A translation's agreement document, its own (LL.agreement.txt) or the Italian one.
    list(APPEND outputs ${DEZARIZ_L10N_DIR}/${name}/agreement.txt)
    get_filename_component(stem ${po} NAME_WE)
    get_filename_component(folder ${po} DIRECTORY)
    if(EXISTS ${folder}/${stem}.agreement.txt)
      list(APPEND inputs ${folder}/${stem}.agreement.txt)
    else()
      list(APPEND inputs ${DEZARIZ_RESOURCE_DIR}/agreement/eula_it.txt)
    endif()
  endif()
  if(T_UNCHECKED)
    list(APPEND options --unchecked)
  else()
    # The checks read each PO file's list of allowed mnemonic clashes beside it.
    foreach(file IN LISTS inputs)
      get_filename_component(stem ${file} NAME_WE)
      get_filename_component(folder ${file} DIRECTORY)
      if(EXISTS ${folder}/${stem}.mnemonic-clashes)
        list(APPEND inputs ${folder}/${stem}.mnemonic-clashes)
      endif()
    endforeach()
    list(APPEND inputs ${DEZARIZ_L10N_TOOLS}/check.py ${DEZARIZ_L10N_TOOLS}/extract.py ${DEZARIZ_RESOURCE_INPUTS})
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${DEZARIZ_PYTHON} ${DEZARIZ_L10N_GENERATOR} header ${options} ${po} ${header} ${T_UNPARSED_ARGUMENTS}
    DEPENDS ${inputs} ${DEZARIZ_L10N_GENERATOR} ${DEZARIZ_L10N_TOOLS}/catalogue.py
            ${DEZARIZ_L10N_TOOLS}/windows-locales.tsv
    COMMENT "Writing the ${name} texts from ${po}"
    VERBATIM)
  add_custom_target(dezariz_l10n_${name} ALL DEPENDS ${outputs})
endfunction()

# The module's own language.
if(DEZARIZ_FLAVOUR STREQUAL "win64")
  dezariz_l10n_texts(it ${CMAKE_CURRENT_SOURCE_DIR}/l10n/it.po MODULE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/dezariz.dll)
else()
  dezariz_l10n_texts(it ${CMAKE_CURRENT_SOURCE_DIR}/l10n/it.po)
endif()
set(DEZARIZ_L10N_HEADER ${DEZARIZ_L10N_DIR}/it/l10n_texts.h CACHE INTERNAL "")
set(DEZARIZ_RESOURCE_DEPENDS ${DEZARIZ_RESOURCE_DEPENDS} dezariz_l10n_it CACHE INTERNAL "")
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/dezariz.rc DIRECTORY ${PROJECT_SOURCE_DIR}
  APPEND PROPERTY OBJECT_DEPENDS ${DEZARIZ_L10N_HEADER})

if(NOT DEZARIZ_FLAVOUR STREQUAL "win64")
  return()
endif()

# dezariz_language_module(TARGET PO [SOURCE]): the whole module again, its
# texts from PO, as bin/TARGET.dll. A module of its own rather than a second
# language inside dezariz.dll: with two languages the dialog manager would
# prefer the other one over 1040.
function(dezariz_language_module target po)
  dezariz_l10n_texts(${target} ${po} ${ARGN} MODULE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${target}.dll)
  set(script ${DEZARIZ_L10N_DIR}/${target}/module.rc)
  file(WRITE ${script}.in "#include \"dezariz.rc\"\n")
  configure_file(${script}.in ${script} COPYONLY)
  add_library(${target} SHARED ${PROJECT_SOURCE_DIR}/module/dezariz.def ${script})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${target})
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,dezariz_module>")
  # Stripped, with its debug file, build id and read-only resources, as dezariz.dll.
  dezariz_split_debug(${target})
  add_dependencies(${target} dezariz_l10n_${target} ${DEZARIZ_RESOURCE_DEPENDS})
  # The language's folder comes first, so its l10n_texts.h is the one found.
  set_property(SOURCE ${script} APPEND PROPERTY INCLUDE_DIRECTORIES
    ${DEZARIZ_L10N_DIR}/${target} ${DEZARIZ_RESOURCE_DIR} ${DEZARIZ_GENERATED_DIR})
  set_property(SOURCE ${script} APPEND PROPERTY OBJECT_DEPENDS
    ${DEZARIZ_RESOURCE_INPUTS} ${DEZARIZ_L10N_DIR}/${target}/l10n_texts.h ${DEZARIZ_IMAGES_MANIFEST})
  set(source ${ARGN})
  list(REMOVE_ITEM source UNCHECKED)
  if(source)
    set_property(SOURCE ${script} APPEND PROPERTY OBJECT_DEPENDS ${DEZARIZ_L10N_DIR}/${target}/agreement.txt)
  endif()
endfunction()

# The pseudo locale: made from it.po by the same generator, so that the fit
# check can show which controls would clip in a longer language.
set(DEZARIZ_PSEUDO_PO ${DEZARIZ_L10N_DIR}/qps.po CACHE INTERNAL "")
add_custom_command(OUTPUT ${DEZARIZ_PSEUDO_PO}
  COMMAND ${DEZARIZ_PYTHON} ${DEZARIZ_L10N_GENERATOR} pseudo ${CMAKE_CURRENT_SOURCE_DIR}/l10n/it.po ${DEZARIZ_PSEUDO_PO}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/l10n/it.po ${DEZARIZ_L10N_GENERATOR} ${DEZARIZ_L10N_TOOLS}/catalogue.py
  COMMENT "Pseudo-localising it.po"
  VERBATIM)

dezariz_language_module(dezariz-pseudo ${DEZARIZ_PSEUDO_PO} UNCHECKED)

# Every further PO file beside it.po (or in DEZARIZ_TRANSLATIONS_DIR) is a
# language: LL.po (or LL_CC.po) becomes bin/dezariz-LL.dll, its resources
# under the Windows language of its Language header and string 24000 that
# language's number. DEZARIZ_LANGUAGE_MODULES lists TARGET|PO pairs for the
# checks and the install, the pseudo locale first.
set(DEZARIZ_TRANSLATIONS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/l10n CACHE PATH
  "The folder whose LL.po files (all but it.po) become language modules")
set(modules "dezariz-pseudo|${DEZARIZ_PSEUDO_PO}")
file(GLOB translations CONFIGURE_DEPENDS ${DEZARIZ_TRANSLATIONS_DIR}/*.po)
# A translation's agreement document that appears or goes changes what its texts depend on.
file(GLOB agreements CONFIGURE_DEPENDS ${DEZARIZ_TRANSLATIONS_DIR}/*.agreement.txt)
list(SORT translations)
foreach(po IN LISTS translations)
  get_filename_component(language ${po} NAME_WE)
  if(language STREQUAL "it")
    continue()
  endif()
  if(NOT language MATCHES "^[a-z][a-z][a-z]?(_[A-Z][A-Z]|_[0-9][0-9][0-9])?(@[a-z]+)?$")
    message(FATAL_ERROR "${po}: a translation is named after its language, LL.po or LL_CC.po")
  endif()
  string(REPLACE "@" "-" target dezariz-${language})  # sr@latin.po: dezariz-sr-latin.dll
  dezariz_language_module(${target} ${po} ${DEZARIZ_SOURCE_PO})
  list(APPEND modules "${target}|${po}")
endforeach()
set(DEZARIZ_LANGUAGE_MODULES ${modules} CACHE INTERNAL "")
