#pragma once
// Every user-interface test starts with no keyboard modifier held. QTest's
// release of Ctrl (or Shift, Alt) still reports the modifier, as X11 does,
// and the application keeps the modifiers of the last key event it saw; so a
// test that typed Ctrl+X would otherwise leave Ctrl "held" for the tests
// after it, and a click there would extend a selection instead of making one.
#include <gtest/gtest.h>

namespace vc::test {

::testing::TestEventListener* NewKeyboardModifiersPerTest();

} // namespace vc::test
