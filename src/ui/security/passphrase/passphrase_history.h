#pragma once
// The history rule of the pass-phrase rules: no 4-byte piece of a pass
// phrase set within the policy's reuse window, nor a shorter one whole.
#include "ui/security/passphrase/passphrase_rules.h"

#include <cstdint>
#include <ctime>
#include <optional>

// The earliest setting time an entry may have and still be examined: the
// same day of the month window_months before now (clamped to the length of
// that month), at 23:59:59 local time. None when every entry is examined:
// an unlimited window (INT_MAX), or one that reaches before the year 1. A
// negative window puts the cut-off after now, so that nothing is examined.
std::optional<std::int64_t> PassphraseReuseCutoff(std::int32_t window_months, std::time_t now);

// Bits kPassphrasePreviousPiece and kPassphrasePreviousPieceReversed (the
// latter only with bidirectional checks) for the first entry, from the
// newest, that the candidate reuses. Nothing when the rule is off (window
// -1) or no history is given. The arrays are the caller's, checked for
// equal lengths.
std::uint32_t CheckPassphraseHistory(const COfficeOptions& policy, const ObfuscatedString& candidate,
                                     const PassphraseHistory& history, std::time_t now);
