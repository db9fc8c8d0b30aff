// The main of every test program: starts the engine as a program would, then
// runs the tests.
#include "engine/vellumcrest_engine.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    vellumcrest_engine_init();
    return RUN_ALL_TESTS();
}
