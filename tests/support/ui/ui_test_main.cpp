// The main of the user-interface tests: every test runs inside one
// QApplication, on the offscreen platform unless the environment names
// another (CTest sets it; test discovery at build time runs without it), with
// settings of its own.
#include "engine/vellumcrest_engine.h"
#include "support/ui/settings_folder.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vellumcrest_engine_init();
    ::testing::UnitTest::GetInstance()->listeners().Append(vc::test::NewSettingsFolderPerTest());
    return RUN_ALL_TESTS();
}
