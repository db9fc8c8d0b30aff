/*
 * Checks that a success carries an empty reason and that a refusal returns the same line it logs.
 */
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

TEST(Status, SuccessHasNoReasonAndARefusalKeepsTheLoggedLine)
{
    const vc::Status ok = vc::Status::ok();
    EXPECT_TRUE(ok.is_ok());
    EXPECT_TRUE(static_cast<bool>(ok));
    EXPECT_EQ(ok.reason(), "");

    // The capture has to exist before refuse is called, because the line is logged during that
    // call.
    vc::test::LogCapture capture;
    const vc::Status refused = vc::refuse("open_thing", "invalid header");
    EXPECT_FALSE(refused.is_ok());
    EXPECT_EQ(refused.reason(), "open_thing: invalid header");
    EXPECT_TRUE(capture.contains("open_thing: invalid header"));

    const vc::Status plain = vc::refuse("a whole line");
    EXPECT_EQ(plain.reason(), "a whole line");
    // An empty reason still counts as a refusal, so success cannot be judged from the reason text.
    EXPECT_FALSE(vc::Status::refused("").is_ok());
}
