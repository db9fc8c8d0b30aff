#pragma once
// One version whose content a search looks through in a batch of many, and
// what the search found in it. A batch reads every version stored whole (or
// as a complete cached rebuild) that fits one rebuild chunk, and looks through
// them on several threads; a version that needs its deltas applied, or is
// larger, is left to a rebuild of its own.
#include <cstdint>
#include <memory>

struct vellumcrest_content_search_item
{
    enum class outcome : std::uint8_t {
        // Not looked at: the search was cancelled first.
        not_reached,
        // Looked through: found[i] says whether term i is in the content.
        searched,
        // Refused (damaged or unreadable), or a transfer of the object is queued.
        not_searched,
        // A version of its chain lacks its bytes here.
        download_needed,
        // Needs a rebuild of its own (deltas to apply, or too large for a batch).
        rebuild_alone,
    };

    std::int64_t object_id = 0;
    std::uint32_t version_id = 0;
    outcome result = outcome::not_reached;
    // One flag per term, set by the search.
    std::unique_ptr<bool[]> found;
};
