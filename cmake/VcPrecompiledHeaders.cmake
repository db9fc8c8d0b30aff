# Precompiled headers: most of a translation unit's compile time goes into
# parsing the standard library, GoogleTest and Qt. Only headers from outside
# the tree go in, so editing our own headers never rebuilds a precompiled one.
# Clang only: GCC 12 loses track of which code came from system headers when
# it reads them from a precompiled header, and reports false -Warray-bounds
# findings in inlined standard-library code; nor did it build any faster.
option(VC_PCH "Precompile the standard, GoogleTest and Qt headers (Clang)" ON)

set(VC_PCH_STANDARD
    <algorithm> <atomic> <chrono> <cstddef> <cstdint> <cstring> <deque> <functional> <map> <memory> <mutex>
    <optional> <set> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
set(VC_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)
set(VC_PCH_QT
    <QAbstractItemModel> <QApplication> <QColor> <QDialog> <QEvent> <QFont> <QFontMetrics> <QIcon> <QKeyEvent>
    <QLabel> <QMouseEvent> <QObject> <QPainter> <QPixmap> <QPointer> <QString> <QStyle> <QTimer> <QTreeView>
    <QWidget>)

# Every target of one kind shares one precompiled header, built once by a
# small target of its own (vc_pch_KIND), so that adding a target costs
# nothing extra and no target's private definitions reach the others through
# it. A kind is the header set, whether the header serves libraries (position-
# independent code) or programs (position-independent executables), and
# whether it serves test code built quickly (another optimisation level):
# clang refuses a precompiled header built with another setting of either.
function(vc_pch_donor donor kind headers links quick)
  if(TARGET ${donor})
    return()
  endif()
  if(kind STREQUAL "program")
    add_executable(${donor} ${PROJECT_SOURCE_DIR}/cmake/pch_donor.cpp)
  else()
    add_library(${donor} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_donor.cpp)
  endif()
  target_link_libraries(${donor} PRIVATE ${links})
  if(quick)
    vc_quick_test_build(${donor})
  endif()
  set_target_properties(${donor} PROPERTIES UNITY_BUILD OFF)
  target_precompile_headers(${donor} PRIVATE ${headers})
endfunction()

# vc_precompile(target [TESTS] [QT]): the standard headers, plus GoogleTest
# and Qt where the target uses them.
function(vc_precompile target)
  if(NOT VC_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "TESTS;QT" "" "")
  set(headers ${VC_PCH_STANDARD})
  set(links "")
  set(name standard)
  if(arg_TESTS)
    list(APPEND headers ${VC_PCH_TESTS})
    list(APPEND links GTest::gtest GTest::gmock)
    string(APPEND name _tests)
  endif()
  if(arg_QT)
    list(APPEND headers ${VC_PCH_QT})
    list(APPEND links Qt6::Widgets)
    string(APPEND name _qt)
  endif()
  if(type STREQUAL "EXECUTABLE")
    set(kind program)
  else()
    set(kind library)
  endif()
  get_target_property(quick ${target} VC_QUICK_TEST_BUILD)
  set(donor vc_pch_${name}_${kind})
  if(quick)
    string(APPEND donor _quick)
  endif()
  vc_pch_donor(${donor} ${kind} "${headers}" "${links}" "${quick}")
  target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()
