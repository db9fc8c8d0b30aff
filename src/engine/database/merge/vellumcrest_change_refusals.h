#pragma once
// The kinds of refusal a received object change meets, counted per kind, so
// that a session's refusals can be told apart from its log: a change that
// only came too early is not one that failed a check.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vc::database {

enum class change_refusal_kind : std::size_t {
    older_than_last_known,
    missing_object,
    missing_version,
    invalid_parent_version,
    invalid_signature,
    other,
};
inline constexpr std::size_t kChangeRefusalKinds = 6;

// The kind a refusal reason names (the reason as the merge logs it).
change_refusal_kind classify_change_refusal(const std::string& reason);
// The reason's words for a kind ("other" for the rest).
const char* change_refusal_kind_name(change_refusal_kind kind);

struct change_refusal_counts
{
    std::array<std::uint64_t, kChangeRefusalKinds> counts{};

    void add(change_refusal_kind kind) { ++counts[static_cast<std::size_t>(kind)]; }
    void add(const change_refusal_counts& other)
    {
        for (std::size_t i = 0; i < kChangeRefusalKinds; ++i)
            counts[i] += other.counts[i];
    }
    std::uint64_t of(change_refusal_kind kind) const { return counts[static_cast<std::size_t>(kind)]; }
    std::uint64_t total() const
    {
        std::uint64_t sum = 0;
        for (const std::uint64_t count : counts)
            sum += count;
        return sum;
    }
};

} // namespace vc::database
