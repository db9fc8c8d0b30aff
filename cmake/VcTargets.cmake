# Helpers that let each folder add sources, tests, benchmarks and fuzz targets
# by dropping files in place, so that parallel work rarely touches CMake files.

# Collects every .cpp below the given folders (relative to the current source dir).
function(vc_collect_sources out)
  set(result "")
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND result ${found})
  endforeach()
  list(SORT result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per test folder; every test case becomes a CTest test.
function(vc_add_test_folder name dir)
  vc_collect_sources(sources ${dir})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} vc_test_main vc_test_support GTest::gtest GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # The source folder reaches the tests through the environment rather than a
  # compile definition, so that a clone in another folder hits the compiler cache.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 600 ENVIRONMENT "VC_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
