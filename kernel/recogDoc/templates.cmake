# The score templates of the instrumentation presets, ":/kernel/recogDoc/templates/
# <name>-<language>.vltx": written at build time by marisco-templates from the one
# template table (VoiceTemplates.cpp) through the score library, and embedded in
# marisco_kernel. Included from kernel/CMakeLists.txt.
add_executable(marisco-templates
  ${PROJECT_SOURCE_DIR}/tools/templates/main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/recogDoc/VoiceTemplates.cpp ${CMAKE_CURRENT_SOURCE_DIR}/recogDoc/VoiceTemplates.h)
target_include_directories(marisco-templates PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(marisco-templates PRIVATE marisco_stavira)

set(_templ_dir ${CMAKE_CURRENT_BINARY_DIR}/voiceTemplates)
set(_templ_qrc ${_templ_dir}/voiceTemplates.qrc)
# The tool writes the templates and the resource file that lists them in one run.
# It runs in the sanitizer builds too; Qt's one-time allocations are no leak.
add_custom_command(OUTPUT ${_templ_qrc}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_templ_dir}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:marisco-templates> ${_templ_dir}
          voiceTemplates.qrc
  DEPENDS marisco-templates
  COMMENT "Writing the score templates of the instrumentation presets"
  VERBATIM)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/qrc_voiceTemplates.cpp
  COMMAND Qt5::rcc --name voiceTemplates --output ${CMAKE_CURRENT_BINARY_DIR}/qrc_voiceTemplates.cpp ${_templ_qrc}
  DEPENDS ${_templ_qrc}
  VERBATIM)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/qrc_voiceTemplates.cpp
  PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON SKIP_AUTORCC ON)
target_sources(marisco_kernel PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/qrc_voiceTemplates.cpp)
