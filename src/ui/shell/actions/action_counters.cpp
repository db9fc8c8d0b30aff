/*
 * Stores 64-bit ids in pairs of the record's 32-bit area counters and joins them again on reading.
 * The two helpers do the splitting and joining, and each accessor only picks where its pair
 * starts. The pairs start at 1, 3 and 5 and the total sits in 0, so the seven counters are used
 * without overlap.
 */
#include "ui/shell/actions/action.h"

namespace {

// For a pair this is the index of the low word; the high word follows it. The helpers index
// without a range check, so 5 is the last possible start.
constexpr std::size_t kDownloadTotalCounter = 0;
constexpr std::size_t kFileIteratorCounter = 1;
constexpr std::size_t kDownloadIteratorCounter = 3;
constexpr std::size_t kBackupJobCounter = 5;

// Going through uint32 first keeps a negative low word from sign-extending over the high one:
// counters -1 and 0 read back as 4294967295, not -1.
std::int64_t ReadCounterPair(const std::array<std::int32_t, 7>& counters, std::size_t low)
{
    const auto low_word = static_cast<std::uint32_t>(counters[low]);
    const auto high_word = static_cast<std::uint32_t>(counters[low + 1]);
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high_word) << 32) | low_word);
}

// For 0x100000002 the low counter gets 2 and the next one 1.
void WriteCounterPair(std::array<std::int32_t, 7>& counters, std::size_t low, std::int64_t value)
{
    const auto bits = static_cast<std::uint64_t>(value);
    counters[low] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits & 0xFFFFFFFFU));
    counters[low + 1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
}

} // namespace

std::int64_t Action::GetFileIteratorID() const
{
    return ReadCounterPair(area_counters, kFileIteratorCounter);
}

void Action::SetFileIteratorID(std::int64_t id)
{
    WriteCounterPair(area_counters, kFileIteratorCounter, id);
}

std::int64_t Action::GetDownloadIteratorID() const
{
    return ReadCounterPair(area_counters, kDownloadIteratorCounter);
}

void Action::SetDownloadIteratorID(std::int64_t id)
{
    WriteCounterPair(area_counters, kDownloadIteratorCounter, id);
}

std::int32_t Action::GetDownloadTotal() const
{
    return area_counters[kDownloadTotalCounter];
}

void Action::SetDownloadTotal(std::int32_t total)
{
    area_counters[kDownloadTotalCounter] = total;
}

std::int64_t Action::GetBackupJobID() const
{
    return ReadCounterPair(area_counters, kBackupJobCounter);
}

void Action::SetBackupJobID(std::int64_t id)
{
    WriteCounterPair(area_counters, kBackupJobCounter, id);
}
