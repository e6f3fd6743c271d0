# quorl_library(<target> [DEPS <targets>...])
# A layer is every source file in the calling directory: adding a class
# is adding its two files, with no list to keep in step.
function(quorl_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# quorl_test_suite(<name> DIR <dir> DEPS <targets>...)
# One GoogleTest program per tests/ folder; every *.cpp in it is a test file.
function(quorl_test_suite name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE QUORL_TEST_DATA="${ARG_DIR}/data")
  # These suites open no window: window_free_tests builds them all, and
  # their tests carry the label window-free.
  if(NOT TARGET window_free_tests)
    add_custom_target(window_free_tests)
  endif()
  add_dependencies(window_free_tests ${name})
  # What a test stores in the user's settings goes into the build folder,
  # not into the settings of whoever runs the tests.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS window-free
    ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-settings")
endfunction()
