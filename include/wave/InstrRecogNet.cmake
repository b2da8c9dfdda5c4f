# The instrument recogniser's net file ":/include/wave/instrRecog5.net": written
# at build time by marisco-instrnet (fixed-seed weights) and embedded in
# marisco_wave. Included from include/wave/CMakeLists.txt.
add_executable(marisco-instrnet
  ${PROJECT_SOURCE_DIR}/tools/instrnet/main.cpp
  D3Net.cpp D3Net.h D3NetLayer.cpp D3NetLayer.h InstrRecogNet.cpp InstrRecogNet.h)
target_link_libraries(marisco-instrnet PRIVATE marisco_foundation)

set(_net_file ${CMAKE_CURRENT_BINARY_DIR}/instrRecog5.net)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/instrRecog.qrc CONTENT
  "<RCC>\n  <qresource prefix=\"/include/wave\">\n    <file alias=\"instrRecog5.net\">${_net_file}</file>\n  </qresource>\n</RCC>\n")
# The tool runs in the sanitizer builds too; Qt's one-time allocations are no leak.
add_custom_command(OUTPUT ${_net_file}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:marisco-instrnet> ${_net_file}
  DEPENDS marisco-instrnet
  COMMENT "Writing the instrument net file"
  VERBATIM)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/qrc_instrRecog.cpp
  COMMAND Qt5::rcc --name instrRecog --output ${CMAKE_CURRENT_BINARY_DIR}/qrc_instrRecog.cpp
          ${CMAKE_CURRENT_BINARY_DIR}/instrRecog.qrc
  DEPENDS ${_net_file} ${CMAKE_CURRENT_BINARY_DIR}/instrRecog.qrc
  VERBATIM)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/qrc_instrRecog.cpp
  PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON SKIP_AUTORCC ON)
target_sources(marisco_wave PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/qrc_instrRecog.cpp)
