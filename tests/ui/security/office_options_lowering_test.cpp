// Which settings of a new office policy are weaker than the policy in force:
// every setting moved each way from one base, and the special values that
// mean "never" or "off".
#include "ui/security/office_options_lowering.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// A strict policy from which every setting can move either way.
COfficeOptions Base()
{
    COfficeOptions policy;
    policy.PolicySet = true;
    // The middle level, so that 0 is a step down and 2 a step up.
    policy.SecurityLevel = 1;
    policy.KeyExpiryMonths = 12;
    // The reset modes are not ordered by number: seen from 2, mode 1 is weaker and mode 0, which
    // is off, is stricter. The account recovery mode below follows the same order.
    policy.PasswordResetMode = 2;
    policy.AccountRecoveryMode = 2;
    // Two of three agents leaves room to move the threshold to 1 or 3 without touching the total.
    policy.RecoveryThreshold = 2;
    policy.RecoveryTotal = 3;
    policy.SecureDeleteProcedure = 0;
    policy.SecureDeleteIterations = 2;
    policy.UseEFS = true;
    policy.AllowExport = false;
    policy.AllowEmail = false;
    policy.AllowArchive = false;
    policy.AllowPrint = false;
    policy.AllowEmailNotification = false;
    policy.AllowExportToOffice = false;
    policy.AllowRememberPassword = false;
    policy.DisplayLoginWarning = true;
    policy.AllowWarningSuppression = false;
    policy.AllowSecureDeleteSkip = false;
    policy.InactivityTimeoutMaximum = 30;
    policy.PasswordExpiryDays = 90;
    policy.ReuseWindowMonths = 12;
    policy.MinimumPasswordLength = 10;
    policy.DisallowKnownValues = true;
    policy.DisallowDictionaryWords = true;
    policy.AllowPhrases = false;
    policy.DoQualityCheck = true;
    policy.DoBidirectionalChecks = true;
    policy.ForceUpgrade = true;
    // One agent, so that the list can both grow and become empty.
    policy.SetDefaultRecoveryAgents({"agent-a"});
    return policy;
}

// One setting with a change in each direction. The name is also the expected result, so it must
// match the string that LoweredOfficeOptions reports. A null stricter means that Base already
// holds the strictest value, as it does for the flags.
struct Move
{
    const char* setting;
    std::function<void(COfficeOptions&)> weaker;
    std::function<void(COfficeOptions&)> stricter;
};

// RecoveryTotal and SecureDeleteProcedure have no entry because a change in them does not count as
// a weakening; the next test covers both. A setting added to the comparison needs a value in Base
// and a row here, or neither of its directions is exercised.
const std::vector<Move>& Moves()
{
    static const std::vector<Move> moves = {
        {"SecurityLevel", [](auto& p) { p.SecurityLevel = 0; }, [](auto& p) { p.SecurityLevel = 2; }},
        {"KeyExpiryMonths", [](auto& p) { p.KeyExpiryMonths = 24; }, [](auto& p) { p.KeyExpiryMonths = 6; }},
        {"PasswordResetMode", [](auto& p) { p.PasswordResetMode = 1; },
         [](auto& p) { p.PasswordResetMode = 0; }},
        {"AccountRecoveryMode", [](auto& p) { p.AccountRecoveryMode = 1; },
         [](auto& p) { p.AccountRecoveryMode = 0; }},
        {"RecoveryThreshold", [](auto& p) { p.RecoveryThreshold = 1; },
         [](auto& p) { p.RecoveryThreshold = 3; }},
        {"SecureDeleteIterations", [](auto& p) { p.SecureDeleteIterations = 1; },
         [](auto& p) { p.SecureDeleteIterations = 3; }},
        {"UseEFS", [](auto& p) { p.UseEFS = false; }, nullptr},
        {"AllowExport", [](auto& p) { p.AllowExport = true; }, nullptr},
        {"AllowEmail", [](auto& p) { p.AllowEmail = true; }, nullptr},
        {"AllowArchive", [](auto& p) { p.AllowArchive = true; }, nullptr},
        {"AllowPrint", [](auto& p) { p.AllowPrint = true; }, nullptr},
        {"AllowEmailNotification", [](auto& p) { p.AllowEmailNotification = true; }, nullptr},
        {"AllowExportToOffice", [](auto& p) { p.AllowExportToOffice = true; }, nullptr},
        {"AllowRememberPassword", [](auto& p) { p.AllowRememberPassword = true; }, nullptr},
        {"DisplayLoginWarning", [](auto& p) { p.DisplayLoginWarning = false; }, nullptr},
        {"AllowWarningSuppression", [](auto& p) { p.AllowWarningSuppression = true; }, nullptr},
        {"AllowSecureDeleteSkip", [](auto& p) { p.AllowSecureDeleteSkip = true; }, nullptr},
        {"InactivityTimeoutMaximum", [](auto& p) { p.InactivityTimeoutMaximum = 60; },
         [](auto& p) { p.InactivityTimeoutMaximum = 10; }},
        {"PasswordExpiryDays", [](auto& p) { p.PasswordExpiryDays = 180; },
         [](auto& p) { p.PasswordExpiryDays = 30; }},
        {"ReuseWindowMonths", [](auto& p) { p.ReuseWindowMonths = 6; },
         [](auto& p) { p.ReuseWindowMonths = INT_MAX; }},
        {"MinimumPasswordLength", [](auto& p) { p.MinimumPasswordLength = 8; },
         [](auto& p) { p.MinimumPasswordLength = 12; }},
        {"DisallowKnownValues", [](auto& p) { p.DisallowKnownValues = false; }, nullptr},
        {"DisallowDictionaryWords", [](auto& p) { p.DisallowDictionaryWords = false; }, nullptr},
        {"AllowPhrases", [](auto& p) { p.AllowPhrases = true; }, nullptr},
        {"DoQualityCheck", [](auto& p) { p.DoQualityCheck = false; }, nullptr},
        {"DoBidirectionalChecks", [](auto& p) { p.DoBidirectionalChecks = false; }, nullptr},
        {"ForceUpgrade", [](auto& p) { p.ForceUpgrade = false; }, nullptr},
        {"DefaultRecoveryAgents",
         [](auto& p) {
             // A longer list is the weaker one, since more people can take part in a recovery; the
             // empty list is the stricter move. This holds while account recovery is on, as it is
             // in Base.
             p.SetDefaultRecoveryAgents({"agent-a", "agent-m"});
         },
         [](auto& p) { p.SetDefaultRecoveryAgents({}); }},
    };
    return moves;
}

TEST(OfficeOptionsLowering, EachSettingCountsWhenItWeakensAndOnlyThen)
{
    // Guards the loop below: if equal policies already reported something, each later result would
    // be misleading.
    EXPECT_EQ(LoweredOfficeOptions(Base(), Base()), Strings{}) << "the same policy";
    for (const Move& move : Moves()) {
        SCOPED_TRACE(move.setting);
        COfficeOptions weaker = Base();
        move.weaker(weaker);
        // The whole list is compared, so a move that also reports a second setting fails as much
        // as one that reports nothing.
        EXPECT_EQ(LoweredOfficeOptions(Base(), weaker), Strings{move.setting}) << "down";
        // The way back is stricter.
        EXPECT_EQ(LoweredOfficeOptions(weaker, Base()), Strings{}) << "up from down";
        // An empty std::function tests false; calling it would throw std::bad_function_call.
        if (move.stricter) {
            COfficeOptions stricter = Base();
            move.stricter(stricter);
            EXPECT_EQ(LoweredOfficeOptions(Base(), stricter), Strings{}) << "up";
        }
    }
}

// These values break plain numeric comparison. Key expiry going from 12 to -1 is a smaller number
// but a weaker rule, while going from 12 to 0 is stricter. For the inactivity timeout it is 0 that
// means no limit, so going from 30 to 0 is a weakening.
TEST(OfficeOptionsLowering, NeverAndOffAreTheWeakestValues)
{
    const struct
    {
        const char* what;
        std::function<void(COfficeOptions&)> change;
        // Order matters in the vector comparison: with two weakened settings, SecurityLevel has to
        // come before KeyExpiryMonths.
        Strings lowered;
    } cases[] = {
        {"keys that never expire", [](auto& p) { p.KeyExpiryMonths = -1; }, {"KeyExpiryMonths"}},
        {"keys that expire at once", [](auto& p) { p.KeyExpiryMonths = 0; }, {}},
        {"passwords that never expire", [](auto& p) { p.PasswordExpiryDays = -1; }, {"PasswordExpiryDays"}},
        {"no forced inactivity timeout",
         [](auto& p) { p.InactivityTimeoutMaximum = 0; },
         {"InactivityTimeoutMaximum"}},
        {"no password reuse rule", [](auto& p) { p.ReuseWindowMonths = -1; }, {"ReuseWindowMonths"}},
        {"password reset off to on", [](auto& p) { p.PasswordResetMode = 1; }, {"PasswordResetMode"}},
        {"the secure-delete procedure", [](auto& p) { p.SecureDeleteProcedure = 1; }, {}},
        {"more agents chosen", [](auto& p) { p.RecoveryTotal = 5; }, {}},
        {"a custom text", [](auto& p) { p.SetLoginWarningText("hello"); }, {}},
        {"two settings at once",
         [](auto& p) {
             p.SecurityLevel = 0;
             p.KeyExpiryMonths = -1;
         },
         {"SecurityLevel", "KeyExpiryMonths"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        COfficeOptions stored = Base();
        // Starts with reset off, so the reset row moves from 0 to 1, where the table above moved
        // from 2 to 1. The other rows are unaffected because received is copied from this policy.
        stored.PasswordResetMode = 0;
        COfficeOptions received = stored;
        // Applied to a copy of stored, so the two policies differ only by what the row changes.
        c.change(received);
        EXPECT_EQ(LoweredOfficeOptions(stored, received), c.lowered);
    }
}

} // namespace

namespace {

// Turning account recovery off is stricter; the security options dialog then
// stores threshold 2, total 2 and no agents, which must not read as fewer
// agents needed. While recovery stays on, the threshold still counts.
TEST(OfficeOptionsLowering, TurningAccountRecoveryOffIsNotWeakerWhateverItsAgents)
{
    // Both modes other than 0 are tried, because switching off must be stricter from either of
    // them.
    for (const std::int32_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        COfficeOptions stored = Base();
        stored.AccountRecoveryMode = mode;
        // The threshold drops from 3 to 2 below. With recovery still on, a lower threshold is
        // reported, as the RecoveryThreshold move shows, so an empty result proves that it is
        // ignored once the new mode is 0.
        stored.RecoveryThreshold = 3;
        stored.RecoveryTotal = 5;
        COfficeOptions received = stored;
        received.AccountRecoveryMode = 0;
        received.RecoveryThreshold = 2;
        received.RecoveryTotal = 2;
        // Read in the opposite direction, the list grows from nobody to agent-a. That would
        // normally be reported as DefaultRecoveryAgents, but the second comparison must name the
        // mode alone.
        received.SetDefaultRecoveryAgents({});
        EXPECT_EQ(LoweredOfficeOptions(stored, received), Strings{});
        // Off before: turning it on is the weakening, not its agents.
        EXPECT_EQ(LoweredOfficeOptions(received, stored), Strings{"AccountRecoveryMode"});
    }
}

} // namespace
