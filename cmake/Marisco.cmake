# Small wrappers so each folder's CMakeLists.txt only lists its files.

# marisco_add_library(NAME SOURCES a.cpp b.cpp ... DEPS lib1 Qt5::Core ...)
# Adds a static layer library whose headers are reached from the repository root
# and from include/.
function(marisco_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  marisco_use_pch(${name} marisco_pch)
endfunction()

# marisco_add_test(NAME LABEL layer [asan|tsan] [SERIAL] SOURCES ... DEPS ...)
# One GoogleTest binary, registered test by test with CTest, labelled by its layer.
# The shared test main runs every test offscreen, with its own settings store.
# SERIAL: CTest runs these tests alone (real-time audio through a sound server).
function(marisco_add_test name)
  cmake_parse_arguments(ARG "SERIAL" "TIMEOUT" "LABEL;SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} marisco_testsupport GTest::gtest GTest::gmock)
  marisco_use_pch(${name} marisco_pch_test)
  marisco_skip_pch_for_mocs(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  # One label word per binary: a layer, joined with "-" to extra labels such as
  # asan or tsan ("foundation-asan"); ctest -L takes a regular expression, so
  # -L foundation and -L asan both select it. (gtest_discover_tests cannot pass
  # a list-valued property through.)
  string(REPLACE ";" "-" label "${ARG_LABEL}")
  set(serial)
  if(ARG_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${label}" TIMEOUT ${ARG_TIMEOUT} ${serial})
endfunction()

# marisco_add_tool(NAME SOURCES ... DEPS ...)
function(marisco_add_tool name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  marisco_use_pch(${name} marisco_pch)
  marisco_skip_pch_for_mocs(${name})
endfunction()

# Precompiled headers (MARISCO_PCH): the standard, Qt and GoogleTest headers that
# most files include are compiled once per configuration by a holder target and
# reused by every library, tool and test made through the wrappers above.
# gcc takes a precompiled state only where every macro defined when it was made is
# defined alike in the user (and no macro the user defines beyond those is tested
# by its headers), so the holders carry only what every user has: Qt's core
# definitions, and GoogleTest's for the tests. Where the state does not fit, gcc
# warns (-Winvalid-pch) and reads the headers as usual.
# marisco_add_pch_holder(HOLDER HEADER DEPS ...)
function(marisco_add_pch_holder holder header)
  if(NOT MARISCO_PCH)
    return()
  endif()
  add_library(${holder} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/PchAnchor.cpp)
  set_target_properties(${holder} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  target_link_libraries(${holder} PRIVATE ${ARGN})
  target_precompile_headers(${holder} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${header})
endfunction()

# marisco_use_pch(TARGET HOLDER)
function(marisco_use_pch name holder)
  if(MARISCO_PCH)
    target_precompile_headers(${name} REUSE_FROM ${holder})
  endif()
endfunction()

# marisco_skip_pch_for_mocs(TARGET)
# A test's or tool's moc collection is mostly empty (their classes are mocced into
# their own files): loading the precompiled state (some 150 MB) would cost more
# than it saves.
function(marisco_skip_pch_for_mocs name)
  if(MARISCO_PCH)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
