#pragma once
// Every user-interface test starts with the mouse at rest: no button held
// and the pointer away from every window. QTest's double-click on a widget
// presses without releasing, a test may end with a press it never released,
// and a move without buttons puts the pointer itself somewhere; the
// application keeps all of that for the tests after it, where a widget that
// behaves differently while a button is held or under the pointer (a scroll
// bar drawn as pressed, a row drawn as hovered) would fail in some orders.
#include <gtest/gtest.h>

namespace vc::test {

::testing::TestEventListener* NewMouseAtRestPerTest();

} // namespace vc::test
