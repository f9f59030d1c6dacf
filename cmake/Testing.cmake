# quorvel_unit_test(<name> SOURCES <files...> LIBS <targets...> [DISPLAY])
# One GoogleTest program per folder; every test case becomes a CTest test. A test program links its own
# folder's library (and through it the folders below) and nothing above it. Tests that need no display are
# labelled "display-free" (the sanitizer build runs only those); DISPLAY tests run under Xvfb.
function(quorvel_unit_test name)
  cmake_parse_arguments(ARG "DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QUORVEL_TEST_BUNDLE="${QUORVEL_BUNDLE_DIR}"
    QUORVEL_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(ARG_DISPLAY)
    set(label display)
  else()
    set(label display-free)
  endif()
  add_dependencies(${name} quorvel_bundle_resources)
  gtest_discover_tests(${name} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
endfunction()
