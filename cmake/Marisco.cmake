# Small wrappers so each folder's CMakeLists.txt only lists its files.

# marisco_add_library(NAME SOURCES a.cpp b.cpp ... DEPS lib1 Qt5::Core ...)
# Adds a static layer library whose headers are reached from the repository root
# and from include/.
function(marisco_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# marisco_add_test(NAME LABEL layer SOURCES ... DEPS ...)
# One GoogleTest binary, registered test by test with CTest, labelled by its layer.
# Every test runs offscreen and with its own settings store, never the user's.
function(marisco_add_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} marisco_testsupport GTest::gtest GTest::gmock)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MARISCO_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp;MARISCO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# marisco_add_tool(NAME SOURCES ... DEPS ...)
function(marisco_add_tool name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
