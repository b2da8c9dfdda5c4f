# The help in the program's help folder (bin/help): for every help language the
# program can ask for, the collection "vltMarisco-<lang>.qhc" with its
# compressed help "vltMarisco-<lang>.qch" (qhelpgenerator) and the PDF manual
# "vltMarisco-<lang>.pdf". marisco-helppages writes the page, the help project
# and the collection project from the page source: German for "de", English
# for the others (there is no Finnish translation).
find_package(Qt5 5.15 REQUIRED COMPONENTS Help)
add_executable(marisco-helppages ${PROJECT_SOURCE_DIR}/tools/helppages/main.cpp)
target_link_libraries(marisco-helppages PRIVATE marisco_foundation Qt5::Gui)

set(_help_out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/help)
set(_help_outputs)
foreach(_lang de fi gb us)
  if(_lang STREQUAL "de")
    set(_src ${CMAKE_CURRENT_SOURCE_DIR}/help/pages-de.html)
  else()
    set(_src ${CMAKE_CURRENT_SOURCE_DIR}/help/pages-en.html)
  endif()
  set(_work ${CMAKE_CURRENT_BINARY_DIR}/help/${_lang})
  set(_base ${_help_out}/vltMarisco-${_lang})
  add_custom_command(OUTPUT ${_base}.qhc ${_base}.qch ${_base}.pdf
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
      $<TARGET_FILE:marisco-helppages> ${_lang} ${_src} ${_work} ${_help_out}
    # qhelpgenerator adds to an existing collection: start from none.
    COMMAND ${CMAKE_COMMAND} -E rm -f ${_base}.qhc ${_base}.qch
    COMMAND Qt5::qhelpgenerator -s ${_work}/vltMarisco-${_lang}.qhcp -o ${_base}.qhc
    DEPENDS marisco-helppages ${_src}
    COMMENT "Writing the help (${_lang})"
    VERBATIM)
  list(APPEND _help_outputs ${_base}.qhc ${_base}.qch ${_base}.pdf)
endforeach()
add_custom_target(marisco_help ALL DEPENDS ${_help_outputs})
