// A default put in place by a scope answers while the scope lives; nested
// scopes give each one before back as they end, down to the program's own.
#include "ui/components/ports/scoped_default.h"

#include <gtest/gtest.h>

namespace {

struct ScopedDefaultProbe
{
    int id;
};

ScopedDefaultProbe& ProbeDefault()
{
    static ScopedDefaultProbe own{0};
    return ScopedDefault<ScopedDefaultProbe>::InPlaceOr(own);
}

TEST(ScopedDefault, NestedScopesPutEachDefaultBackAsTheyEnd)
{
    ScopedDefaultProbe outer_probe{1};
    ScopedDefaultProbe inner_probe{2};
    EXPECT_EQ(ProbeDefault().id, 0);
    {
        const ScopedDefault<ScopedDefaultProbe> outer(outer_probe);
        EXPECT_EQ(ProbeDefault().id, 1);
        {
            const ScopedDefault<ScopedDefaultProbe> inner(inner_probe);
            EXPECT_EQ(ProbeDefault().id, 2);
        }
        EXPECT_EQ(ProbeDefault().id, 1);
    }
    EXPECT_EQ(ProbeDefault().id, 0);
}

} // namespace
