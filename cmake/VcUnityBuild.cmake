# Unity build: each target compiles its sources in batches, one translation
# unit per batch, so the standard, GoogleTest and Qt headers are parsed once a
# batch instead of once a file. It cuts a clean build to a fraction, which is
# what a fresh clone on a small machine pays.
#
# Names at file scope (anonymous namespaces, static functions, constants) are
# shared within a batch, so a file's local names must not clash with those of
# another file of its batch: name them after their file, or put a test file's
# helpers in a namespace named after the file (the compiler names the second
# file of a clash). Adding a file shifts the batches, so a clash can surface in
# files nobody touched; the fix is the same. A file listed in VC_UNITY_ALONE
# compiles alone and parses every header again, which each clean build pays:
# it is for a file of an area still being changed, for as long as it is.
option(VC_UNITY "Compile each target's sources in batches (unity build)" ON)
if(VC_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

set(VC_UNITY_ALONE)

# Every folder of the build below (and with) the given one.
function(vc_build_folders out folder)
  set(result "${folder}")
  get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    vc_build_folders(below "${child}")
    list(APPEND result ${below})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Marks the listed files in every folder of the build (a source file's
# properties belong to the folder whose targets use it); called once all
# folders are added.
function(vc_unity_apply_exclusions)
  if(NOT VC_UNITY OR NOT VC_UNITY_ALONE)
    return()
  endif()
  set(files)
  foreach(file IN LISTS VC_UNITY_ALONE)
    list(APPEND files "${PROJECT_SOURCE_DIR}/${file}")
  endforeach()
  vc_build_folders(folders "${PROJECT_SOURCE_DIR}")
  set_source_files_properties(${files} DIRECTORY ${folders} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
