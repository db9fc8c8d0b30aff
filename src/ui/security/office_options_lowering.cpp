/*
 * Compares two office policies field by field and collects the names of the fields in which the
 * received one is weaker. Settings whose raw numbers do not sort by strength are first turned into
 * a rank where a larger number is weaker; the rest are compared as they stand. The comparisons go
 * through small lambdas that append to one list, so the order of the calls is the order of the
 * result. Equal or stricter values add nothing, and neither policy is changed.
 */
#include "ui/security/office_options_lowering.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// An expiry period (-1: never expires): the longer, the weaker; never is the
// weakest.
std::int64_t ExpiryWeakness(std::int32_t value)
{
    // The 64-bit maximum lies above every 32-bit period, so "never" cannot tie with a finite one:
    // a change from 12 to -1 is reported, one from -1 to 12 is not. Zero stays a finite period
    // here, the strictest.
    return value < 0 ? INT64_MAX : value;
}

// The forced inactivity timeout (0 or less: not forced): likewise.
std::int64_t TimeoutWeakness(std::int32_t minutes)
{
    // Unlike an expiry, zero belongs with the negatives: going from 15 to 0 counts as weaker.
    return minutes <= 0 ? INT64_MAX : minutes;
}

// Password reset and account recovery: off (0) is the strictest, optional
// (2) lets some users in, on (1) all.
int ModeWeakness(std::int32_t mode)
{
    // The raw numbers would mislead: 2 to 1 is a weakening although the number falls, and the
    // ranks 1 and 2 show it. An unknown mode ranks with on.
    switch (mode) {
    case 0:
        return 0;
    case 2:
        return 1;
    default:
        return 2;
    }
}

// Order and duplicates do not matter, and a removed agent is no addition: against a stored A, B, a
// received B gives false and B, C gives true. Names must match exactly.
bool AddsAgent(const std::vector<std::string>& stored, const std::vector<std::string>& received)
{
    return std::any_of(received.begin(), received.end(), [&stored](const std::string& agent) {
        return std::find(stored.begin(), stored.end(), agent) == stored.end();
    });
}

} // namespace

std::vector<std::string> LoweredOfficeOptions(const COfficeOptions& stored, const COfficeOptions& received)
{
    std::vector<std::string> lowered;
    const auto check = [&lowered](bool weaker, const char* name) {
        if (weaker)
            lowered.emplace_back(name);
    };
    // A requirement dropped, or a permission granted.
    const auto dropped = [&check](bool was, bool is, const char* name) { check(was && !is, name); };
    const auto granted = [&check](bool was, bool is, const char* name) { check(!was && is, name); };

    check(received.SecurityLevel < stored.SecurityLevel, "SecurityLevel");
    check(ExpiryWeakness(received.KeyExpiryMonths) > ExpiryWeakness(stored.KeyExpiryMonths),
          "KeyExpiryMonths");
    check(ModeWeakness(received.PasswordResetMode) > ModeWeakness(stored.PasswordResetMode),
          "PasswordResetMode");
    check(ModeWeakness(received.AccountRecoveryMode) > ModeWeakness(stored.AccountRecoveryMode),
          "AccountRecoveryMode");
    // The agents matter only while recovery is on: turning it off leaves
    // the editor's defaults (two of two, no agents), which are no weakening.
    const bool recovery_in_both = stored.AccountRecoveryMode != 0 && received.AccountRecoveryMode != 0;
    // When recovery is only now turned on, the mode itself is reported above and the threshold is
    // left out.
    check(recovery_in_both && received.RecoveryThreshold < stored.RecoveryThreshold, "RecoveryThreshold");
    check(received.SecureDeleteIterations < stored.SecureDeleteIterations, "SecureDeleteIterations");
    dropped(stored.UseEFS, received.UseEFS, "UseEFS");
    granted(stored.AllowExport, received.AllowExport, "AllowExport");
    granted(stored.AllowEmail, received.AllowEmail, "AllowEmail");
    granted(stored.AllowArchive, received.AllowArchive, "AllowArchive");
    granted(stored.AllowPrint, received.AllowPrint, "AllowPrint");
    granted(stored.AllowEmailNotification, received.AllowEmailNotification, "AllowEmailNotification");
    granted(stored.AllowExportToOffice, received.AllowExportToOffice, "AllowExportToOffice");
    granted(stored.AllowRememberPassword, received.AllowRememberPassword, "AllowRememberPassword");
    dropped(stored.DisplayLoginWarning, received.DisplayLoginWarning, "DisplayLoginWarning");
    granted(stored.AllowWarningSuppression, received.AllowWarningSuppression, "AllowWarningSuppression");
    granted(stored.AllowSecureDeleteSkip, received.AllowSecureDeleteSkip, "AllowSecureDeleteSkip");
    check(TimeoutWeakness(received.InactivityTimeoutMaximum) >
              TimeoutWeakness(stored.InactivityTimeoutMaximum),
          "InactivityTimeoutMaximum");
    check(ExpiryWeakness(received.PasswordExpiryDays) > ExpiryWeakness(stored.PasswordExpiryDays),
          "PasswordExpiryDays");
    // INT_MAX is the whole history, -1 no rule: plain order.
    check(received.ReuseWindowMonths < stored.ReuseWindowMonths, "ReuseWindowMonths");
    check(received.MinimumPasswordLength < stored.MinimumPasswordLength, "MinimumPasswordLength");
    dropped(stored.DisallowKnownValues, received.DisallowKnownValues, "DisallowKnownValues");
    dropped(stored.DisallowDictionaryWords, received.DisallowDictionaryWords, "DisallowDictionaryWords");
    // Compared whether or not dictionary words are disallowed, the only case in which the summary
    // shows this setting.
    granted(stored.AllowPhrases, received.AllowPhrases, "AllowPhrases");
    dropped(stored.DoQualityCheck, received.DoQualityCheck, "DoQualityCheck");
    dropped(stored.DoBidirectionalChecks, received.DoBidirectionalChecks, "DoBidirectionalChecks");
    dropped(stored.ForceUpgrade, received.ForceUpgrade, "ForceUpgrade");
    check(recovery_in_both &&
              AddsAgent(stored.GetDefaultRecoveryAgents(), received.GetDefaultRecoveryAgents()),
          "DefaultRecoveryAgents");
    return lowered;
}
