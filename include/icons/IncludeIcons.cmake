# The shared code's small icons: SVG sources (written by tools/icons/make_include_icons.py),
# rendered at build time to the PNG set of the resource folder ":/include/icons/".
# Included from include/CMakeLists.txt, so the generated resource joins marisco_foundation.
find_package(Qt5 5.15 REQUIRED COMPONENTS Svg)

add_executable(marisco-svgrender ${PROJECT_SOURCE_DIR}/tools/svgrender/main.cpp)
target_link_libraries(marisco-svgrender PRIVATE Qt5::Gui Qt5::Svg)

set(INCLUDE_ICON_NAMES
  accept midiGroup midiInstr sound
  musicAlter0 musicAlterSh1 musicAlterSh2 musicAlterFl1 musicAlterFl2
  musicClefG musicClefG8va musicClefG8vb musicClefF musicClefF8va musicClefF8vb musicClefF3
  musicClefC1 musicClefC2 musicClefC3 musicClefC4 musicClefPerc
  musicKey0 musicKeySh1 musicKeySh2 musicKeySh3 musicKeySh4 musicKeySh5 musicKeySh6
  musicKeyFl1 musicKeyFl2 musicKeyFl3 musicKeyFl4 musicKeyFl5 musicKeyFl6
  musicNote1 musicNote2 musicNote4 musicNote8 musicNote16 musicNote32
  musicRest0 musicRest1 musicRest2 musicRest4 musicRest8 musicRest16 musicRest32
  musicTriplet)
set(INCLUDE_ICON_PIXELS 32)

set(_icon_out ${CMAKE_CURRENT_BINARY_DIR}/includeicons)
set(_icon_svgs)
set(_icon_pngs)
set(_icon_qrc "<RCC>\n  <qresource prefix=\"/include/icons\">\n")
foreach(name IN LISTS INCLUDE_ICON_NAMES)
  list(APPEND _icon_svgs ${CMAKE_CURRENT_SOURCE_DIR}/icons/${name}.svg)
  list(APPEND _icon_pngs ${_icon_out}/${name}.png)
  string(APPEND _icon_qrc "    <file alias=\"${name}.png\">${_icon_out}/${name}.png</file>\n")
endforeach()
string(APPEND _icon_qrc "  </qresource>\n</RCC>\n")
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/includeicons.qrc CONTENT "${_icon_qrc}")

# The renderer runs in the sanitizer builds too; Qt's one-time allocations are no leak.
add_custom_command(OUTPUT ${_icon_pngs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:marisco-svgrender> ${INCLUDE_ICON_PIXELS} ${_icon_out} ${_icon_svgs}
  DEPENDS marisco-svgrender ${_icon_svgs}
  COMMENT "Rendering the include icons"
  VERBATIM)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/qrc_includeicons.cpp
  COMMAND Qt5::rcc --name includeicons --output ${CMAKE_CURRENT_BINARY_DIR}/qrc_includeicons.cpp
          ${CMAKE_CURRENT_BINARY_DIR}/includeicons.qrc
  DEPENDS ${_icon_pngs} ${CMAKE_CURRENT_BINARY_DIR}/includeicons.qrc
  VERBATIM)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/qrc_includeicons.cpp
  PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON SKIP_AUTORCC ON)
target_sources(marisco_foundation PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/qrc_includeicons.cpp)
