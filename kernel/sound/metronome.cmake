# The metronome clicks, ":/kernel/sound/sounds/metronome1.wpool" (first beat of a
# bar) and "metronomeX.wpool": written at build time by marisco-metronome from a
# fixed recipe and embedded in marisco_kernel. Included from kernel/CMakeLists.txt.
add_executable(marisco-metronome ${PROJECT_SOURCE_DIR}/tools/metronome/main.cpp)

set(_metro_dir ${CMAKE_CURRENT_BINARY_DIR}/metronome)
set(_metro_qrc ${_metro_dir}/metronome.qrc)
file(WRITE ${_metro_qrc}.in [=[<RCC>
  <qresource prefix="/kernel/sound/sounds">
    <file>metronome1.wpool</file>
    <file>metronomeX.wpool</file>
  </qresource>
</RCC>
]=])
configure_file(${_metro_qrc}.in ${_metro_qrc} COPYONLY)
add_custom_command(OUTPUT ${_metro_dir}/metronome1.wpool ${_metro_dir}/metronomeX.wpool
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_metro_dir}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:marisco-metronome> ${_metro_dir}
  DEPENDS marisco-metronome
  COMMENT "Writing the metronome clicks"
  VERBATIM)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/qrc_metronome.cpp
  COMMAND Qt5::rcc --name metronome --output ${CMAKE_CURRENT_BINARY_DIR}/qrc_metronome.cpp ${_metro_qrc}
  DEPENDS ${_metro_qrc} ${_metro_dir}/metronome1.wpool ${_metro_dir}/metronomeX.wpool
  VERBATIM)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/qrc_metronome.cpp
  PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON SKIP_AUTORCC ON)
target_sources(marisco_kernel PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/qrc_metronome.cpp)
