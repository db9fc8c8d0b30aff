#pragma once
// Every user-interface test starts with no mouse button held. QTest's
// double-click on a widget presses without releasing, and a test may end
// with a press it never released; the application keeps those buttons down
// for the tests after it, where a widget that behaves differently while a
// button is held (a scroll bar drawn as pressed) would fail in some orders.
#include <gtest/gtest.h>

namespace vc::test {

::testing::TestEventListener* NewMouseButtonsPerTest();

} // namespace vc::test
