# kelvane_add_test(<name> LABELS <label>... SOURCES <file>... LIBS <lib>... [ENV <VAR=value>...])
# One GoogleTest executable, registered with ctest test by test and labelled (unit, sim, driver, gui ...).
find_package(GTest REQUIRED)
include(GoogleTest)

function(kelvane_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS;SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen" ${ARG_ENV})
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}"
    DISCOVERY_TIMEOUT 60)
endfunction()
