#include "ui/security/passphrase/passphrase_history.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/security/office_options.h"

#include <climits>
#include <limits>

namespace {

// Pieces of earlier pass phrases that a new one may not contain.
constexpr std::int32_t kHistoryPieceLength = 4;
// Years after this are beyond every time an entry can carry.
constexpr long long kLastCalendarYear = 9999;

long long FloorDivide(long long value, long long divisor)
{
    const long long quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The bits one earlier pass phrase sets.
std::uint32_t CheckEntry(const ObfuscatedString& entry, const ObfuscatedString& candidate, bool bidirectional)
{
    const std::int32_t length = entry.GetLength();
    std::uint32_t bits = 0;
    if (length == 0)
        return bits;
    if (length < kHistoryPieceLength) {
        // A short pass phrase cannot be cut into pieces: only reusing it whole counts.
        if (entry.Compare(candidate) == 0)
            bits |= kPassphrasePreviousPiece;
        if (bidirectional) {
            ObfuscatedString reversed(entry);
            reversed.MakeReverse();
            if (reversed.Compare(candidate) == 0)
                bits |= kPassphrasePreviousPieceReversed;
        }
        return bits;
    }
    // No piece fits into a shorter candidate.
    if (candidate.GetLength() < kHistoryPieceLength)
        return bits;
    ObfuscatedString piece;
    for (std::int32_t start = 0; start + kHistoryPieceLength <= length && bits == 0; ++start) {
        piece.GetSubstring(kHistoryPieceLength, entry, start);
        if (candidate.ContainsNoCase(piece))
            bits |= kPassphrasePreviousPiece;
        if (bidirectional) {
            piece.MakeReverse();
            if (candidate.ContainsNoCase(piece))
                bits |= kPassphrasePreviousPieceReversed;
        }
    }
    return bits;
}

} // namespace

std::optional<std::int64_t> PassphraseReuseCutoff(std::int32_t window_months, std::time_t now)
{
    if (window_months == INT_MAX)
        return std::nullopt;
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return std::nullopt;
    // Whole months since the year 0, so that a window of any size (or sign)
    // lands on a valid month.
    const long long months =
        (static_cast<long long>(local.tm_year) + 1900) * 12 + local.tm_mon - window_months;
    const long long year = FloorDivide(months, 12);
    const int month = static_cast<int>(months - year * 12) + 1;
    if (year < 1)
        return std::nullopt;
    if (year > kLastCalendarYear)
        return std::numeric_limits<std::int64_t>::max();
    int day = local.tm_mday;
    EnsureValidMonthDay(static_cast<int>(year), &day, month);
    std::tm cutoff{};
    cutoff.tm_year = static_cast<int>(year) - 1900;
    cutoff.tm_mon = month - 1;
    cutoff.tm_mday = day;
    cutoff.tm_hour = 23;
    cutoff.tm_min = 59;
    cutoff.tm_sec = 59;
    cutoff.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&cutoff));
}

std::uint32_t CheckPassphraseHistory(const COfficeOptions& policy, const ObfuscatedString& candidate,
                                     const PassphraseHistory& history, std::time_t now)
{
    if (policy.ReuseWindowMonths == -1 || history.passphrases == nullptr)
        return 0;
    const std::optional<std::int64_t> cutoff = PassphraseReuseCutoff(policy.ReuseWindowMonths, now);
    const std::vector<ObfuscatedString>& entries = *history.passphrases;
    const std::vector<std::int64_t>& times = *history.times;
    for (std::size_t index = entries.size(); index-- > 0;) {
        // Oldest first: every entry before this one is older still.
        if (cutoff && times[index] < *cutoff)
            break;
        const std::uint32_t bits = CheckEntry(entries[index], candidate, policy.DoBidirectionalChecks);
        if (bits != 0)
            return bits;
    }
    return 0;
}
