#pragma once
// Death tests over a table of misuses: each case runs in a child process and
// must end it through FatalError naming the function that caught the misuse.
#include "support/log_to_stderr.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace vc::test {

struct FatalCase
{
    const char* what;
    void (*run)();
    const char* function;
};

template <std::size_t N> void expect_fatal_cases(const FatalCase (&cases)[N])
{
    for (const FatalCase& c : cases) {
        EXPECT_EXIT(
            {
                log_to_stderr();
                c.run();
            },
            ::testing::ExitedWithCode(255), std::string("Function: ") + c.function)
            << c.what;
    }
}

} // namespace vc::test
