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

# Test code builds for speed: its bodies gain little from optimisation, which
# takes most of an optimised build's time. GCC compiles them fastest at -Og
# (less code to emit than -O0), clang at -O0. The code under test keeps its
# configuration's flags (in an optimised sanitizer build too).
function(vc_quick_test_build target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:$<IF:$<CXX_COMPILER_ID:GNU>,-Og,-O0>>)
  if(VC_SANITIZE AND VC_SANITIZE_OPTIMIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  endif()
  set_target_properties(${target} PROPERTIES VC_QUICK_TEST_BUILD ON)
endfunction()

# One GoogleTest executable per test folder; every test case becomes a CTest
# test, or with VC_TEST_SHARDS set, the program runs as that many CTest tests,
# each a GoogleTest shard of it. Starting a process per test case costs most of
# a sanitizer build's test time; its pass runs shards.
#   vc_add_test_folder(name folder libraries... [MAIN main_library] [ENVIRONMENT VAR=value]
#                      [EXCLUDE subfolder] [SHARD_SECONDS seconds] [SAMPLED])
# MAIN replaces the plain test main (vc_test_main); ENVIRONMENT sets one more
# variable for every test (as an environment modification, since a list of
# values does not survive the test discovery's property passing); EXCLUDE
# leaves out a subfolder that is a test program of its own.
# SHARD_SECONDS is about how long the program's longest shard runs (in a
# quiet CI run on two cores, under the sanitizers): CTest starts the longest shards first (a
# fresh build has no timings of its own), so that the short ones fill the last
# minutes instead of one long shard running on alone.
# SAMPLED labels each shard "sampled_shard<index>", so that a pass may run
# one shard of the program and leave out the others (ctest -LE).
function(vc_add_test_folder name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "SAMPLED" "MAIN;ENVIRONMENT;EXCLUDE;SHARD_SECONDS" "")
  if(NOT arg_MAIN)
    set(arg_MAIN vc_test_main)
  endif()
  vc_collect_sources(sources ${dir})
  if(arg_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/${dir}/${arg_EXCLUDE}/")
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS} ${arg_MAIN} vc_test_support GTest::gtest GTest::gmock
                        Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  vc_quick_test_build(${name})
  # A program that links Qt is built as position-independent code, which a
  # precompiled header must match: it takes the Qt set.
  if(arg_UNPARSED_ARGUMENTS MATCHES "(^|;)(vc_ui|vc_app|vc_test_support_ui)(;|$)")
    vc_precompile(${name} TESTS QT)
  else()
    vc_precompile(${name} TESTS)
  endif()
  set(properties TIMEOUT 600)
  if(arg_ENVIRONMENT)
    # Split at the first "=" only: the value may hold more (an option list).
    string(FIND "${arg_ENVIRONMENT}" "=" equals)
    string(SUBSTRING "${arg_ENVIRONMENT}" 0 ${equals} variable)
    math(EXPR value_start "${equals} + 1")
    string(SUBSTRING "${arg_ENVIRONMENT}" ${value_start} -1 value)
    list(APPEND properties ENVIRONMENT_MODIFICATION "${variable}=set:${value}")
  endif()
  # The source folder reaches the tests through the environment rather than a
  # compile definition, so that a clone in another folder hits the compiler cache.
  if(VC_TEST_SHARDS GREATER 0)
    math(EXPR last "${VC_TEST_SHARDS} - 1")
    if(arg_SHARD_SECONDS)
      list(APPEND properties COST ${arg_SHARD_SECONDS})
    endif()
    foreach(index RANGE ${last})
      add_test(NAME ${name}.shard${index} COMMAND ${name})
      set_tests_properties(${name}.shard${index} PROPERTIES ${properties} ENVIRONMENT
        "VC_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTEST_TOTAL_SHARDS=${VC_TEST_SHARDS};GTEST_SHARD_INDEX=${index}")
      if(arg_SAMPLED)
        set_tests_properties(${name}.shard${index} PROPERTIES LABELS sampled_shard${index})
      endif()
    endforeach()
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ${properties} ENVIRONMENT "VC_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
