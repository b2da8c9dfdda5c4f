# The program's icons: SVG sources (written by tools/icons/make_gui_icons.py, listed in
# guiIcons.qrc) and the pixel-size variants NAME_<size>.png that some icons need,
# rendered at build time from the same SVGs into a second resource under ":/gui/icons".
# Included from gui/CMakeLists.txt.

set(_gui_icon_out ${CMAKE_CURRENT_BINARY_DIR}/guiiconpngs)
set(_gui_icon_pngs)
set(_gui_icon_qrc "<RCC>\n  <qresource prefix=\"/gui/icons\">\n")

# marisco_render_gui_icons(PREFIX text SIZES 16 20 ... SVGS a.svg ...)
function(marisco_render_gui_icons)
  cmake_parse_arguments(ARG "" "PREFIX" "SIZES;SVGS" ${ARGN})
  foreach(size IN LISTS ARG_SIZES)
    set(outputs)
    foreach(svg IN LISTS ARG_SVGS)
      get_filename_component(base ${svg} NAME_WE)
      set(png ${_gui_icon_out}/${ARG_PREFIX}${base}_${size}.png)
      list(APPEND outputs ${png})
      string(APPEND _gui_icon_qrc "    <file alias=\"${ARG_PREFIX}${base}_${size}.png\">${png}</file>\n")
    endforeach()
    add_custom_command(OUTPUT ${outputs}
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
              $<TARGET_FILE:marisco-svgrender> --name-size --prefix "${ARG_PREFIX}" ${size} ${_gui_icon_out} ${ARG_SVGS}
      DEPENDS marisco-svgrender ${ARG_SVGS}
      COMMENT "Rendering ${ARG_PREFIX}icons at ${size} pixels"
      VERBATIM)
    list(APPEND _gui_icon_pngs ${outputs})
  endforeach()
  set(_gui_icon_pngs ${_gui_icon_pngs} PARENT_SCOPE)
  set(_gui_icon_qrc "${_gui_icon_qrc}" PARENT_SCOPE)
endfunction()

set(_icons ${CMAKE_CURRENT_SOURCE_DIR}/icons)
marisco_render_gui_icons(SIZES 16 20 24 32 48 64 128 256 512 1024 SVGS ${_icons}/vltTrellune-light.svg)
marisco_render_gui_icons(SIZES 16 20 24 32 SVGS ${_icons}/veltrano.svg)
marisco_render_gui_icons(SIZES 20 24 SVGS ${_icons}/warnField.svg ${_icons}/startInfoMyVlt.svg)
marisco_render_gui_icons(PREFIX incl- SIZES 20
  SVGS ${PROJECT_SOURCE_DIR}/include/icons/musicNote16.svg ${PROJECT_SOURCE_DIR}/include/icons/musicNote32.svg)

string(APPEND _gui_icon_qrc "  </qresource>\n</RCC>\n")
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/guiIconPngs.qrc CONTENT "${_gui_icon_qrc}")
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/qrc_guiIconPngs.cpp
  COMMAND Qt5::rcc --name guiIconPngs --output ${CMAKE_CURRENT_BINARY_DIR}/qrc_guiIconPngs.cpp
          ${CMAKE_CURRENT_BINARY_DIR}/guiIconPngs.qrc
  DEPENDS ${_gui_icon_pngs} ${CMAKE_CURRENT_BINARY_DIR}/guiIconPngs.qrc
  VERBATIM)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/qrc_guiIconPngs.cpp
  PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON SKIP_AUTORCC ON)
target_sources(marisco_gui PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/qrc_guiIconPngs.cpp icons/guiIcons.qrc)
