#pragma once
// Every test starts with empty settings of its own: the user settings of
// QSettings live in a fresh temporary folder for the test's duration.
#include <gtest/gtest.h>

namespace vc::test {

::testing::TestEventListener* NewSettingsFolderPerTest();

} // namespace vc::test
