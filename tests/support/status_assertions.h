#pragma once
// GoogleTest predicates over vc::Status that print the reason a call was
// refused, so that a failing check says why instead of "false":
//
//     EXPECT_TRUE(IsOk(crypto.set_master_key(...)));
//     EXPECT_TRUE(IsRefused(crypto.unwrap_package(...), "vellumcrest_crypto_manager::unwrap_package: ..."));
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vc::test {

inline ::testing::AssertionResult IsOk(const vc::Status& status)
{
    if (status)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "refused: \"" << status.reason() << "\"";
}

// Any refusal that carries a reason (a refusal always names one).
inline ::testing::AssertionResult IsRefused(const vc::Status& status)
{
    if (status)
        return ::testing::AssertionFailure() << "not refused";
    if (status.reason().empty())
        return ::testing::AssertionFailure() << "refused without a reason";
    return ::testing::AssertionSuccess() << "refused: \"" << status.reason() << "\"";
}

// A refusal with exactly this reason.
inline ::testing::AssertionResult IsRefused(const vc::Status& status, std::string_view reason)
{
    if (status)
        return ::testing::AssertionFailure() << "not refused (expected \"" << reason << "\")";
    if (status.reason() != reason)
        return ::testing::AssertionFailure()
               << "refused with \"" << status.reason() << "\", expected \"" << reason << "\"";
    return ::testing::AssertionSuccess() << "refused: \"" << status.reason() << "\"";
}

} // namespace vc::test
