# Compiler and linker settings that decide how long a build takes and what it
# checks. A clean build on a small machine is what a fresh clone and the CI
# pay, so each choice here is sized to its use.

option(VC_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VC_WERROR "Treat compiler warnings as errors (the CI builds)" OFF)
option(VC_LIBFUZZER "Link fuzz targets with -fsanitize=fuzzer (clang only)" OFF)
# Coverage feedback is what lets libFuzzer find new inputs; replaying the seed
# corpora (all that CTest does) needs none, so a build that only replays them
# can leave the instrumentation out.
option(VC_FUZZ_COVERAGE "With VC_LIBFUZZER, instrument all code for coverage feedback" ON)
# An unoptimised sanitizer build runs its tests several times slower than one
# at -O1, which keeps every check and still gives usable stack traces. Test
# code itself stays at -O0: it is most of what there is to compile and runs
# little.
option(VC_SANITIZE_OPTIMIZE "In a sanitizer build, compile the code under test at -O1" OFF)

# Debug information: "lines" keeps line tables and function names, which is
# what a failing test's backtrace and a sanitizer's report print, at a
# fraction of the compile and link time of full information. A developer who
# wants local variables in a debugger asks for "full".
set(VC_DEBUG_INFO lines CACHE STRING "Debug information of RelWithDebInfo and Debug builds: lines, full or none")
set_property(CACHE VC_DEBUG_INFO PROPERTY STRINGS lines full none)
if(NOT VC_DEBUG_INFO MATCHES "^(lines|full|none)$")
  message(FATAL_ERROR "VC_DEBUG_INFO must be lines, full or none, not '${VC_DEBUG_INFO}'")
endif()
if(NOT VC_DEBUG_INFO STREQUAL "full")
  if(VC_DEBUG_INFO STREQUAL "none")
    set(vc_debug_flag -g0)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(vc_debug_flag -gline-tables-only)
  else()
    set(vc_debug_flag -g1)
  endif()
  foreach(config RELWITHDEBINFO DEBUG)
    foreach(language C CXX)
      string(REGEX REPLACE "(^| )-g( |$)" "\\1${vc_debug_flag}\\2" CMAKE_${language}_FLAGS_${config}
                           "${CMAKE_${language}_FLAGS_${config}}")
    endforeach()
  endforeach()
endif()

# lld links the large test programs several times faster than the default
# linker. (mold, tried as well, was no faster on one or two cores.)
find_program(VC_LLD_PROGRAM ld.lld)
if(VC_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra)
if(VC_WERROR)
  add_compile_options(-Werror)
endif()
if(VC_LIBFUZZER AND VC_FUZZ_COVERAGE)
  # Instrument the whole engine for coverage, not only the fuzz entry points,
  # so that libFuzzer sees which paths an input reaches.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()
if(VC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Detecting a use after return is off unless ASAN_OPTIONS asks for it, yet
  # clang prepares every function for it by default; that preparation is a
  # large share of an unoptimised sanitizer build's code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 13)
    add_compile_options(-fsanitize-address-use-after-return=never)
  endif()
  if(VC_SANITIZE_OPTIMIZE)
    add_compile_options($<$<CONFIG:Debug>:-O1>)
  endif()
endif()
