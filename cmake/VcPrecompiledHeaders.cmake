# Precompiled headers: most of a translation unit's compile time goes into
# parsing the standard library, GoogleTest and Qt. Only headers from outside
# the tree go in, so editing our own headers never rebuilds a precompiled one.
# Clang only: GCC 12 loses track of which code came from system headers when
# it reads them from a precompiled header, and reports false -Warray-bounds
# findings in inlined standard-library code.
option(VC_PCH "Precompile the standard, GoogleTest and Qt headers (Clang)" ON)

set(VC_PCH_STANDARD
    <algorithm> <atomic> <chrono> <cstddef> <cstdint> <cstring> <deque> <functional> <map> <memory> <mutex>
    <optional> <set> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
set(VC_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)
set(VC_PCH_QT
    <QAbstractItemModel> <QApplication> <QColor> <QDialog> <QEvent> <QFont> <QFontMetrics> <QIcon> <QKeyEvent>
    <QLabel> <QMouseEvent> <QObject> <QPainter> <QPixmap> <QPointer> <QString> <QStyle> <QTimer> <QTreeView>
    <QWidget>)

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
  if(arg_TESTS)
    list(APPEND headers ${VC_PCH_TESTS})
  endif()
  if(arg_QT)
    list(APPEND headers ${VC_PCH_QT})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
