#pragma once
// The message search over every message of the local database, run on the
// search dialog's worker thread, from the newest message (highest id) to the
// oldest. Each message is fetched with only the parts the criteria need:
// the body only when it is searched, one's private data only when messages
// marked for delete are left out.
//
// Messages whose parts came from another user and did not decrypt (the
// engine leaves them out) do not match and are logged by id.
#include "ui/messages/search/msg_search_criteria.h"
#include "ui/shell/dialogs/search_progress.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class vellumcrest_object_info;

namespace vc::shell {
class EnginePort;
}

namespace vc::messages::search {

struct MsgSearchResults
{
    // In the order found: the newest first.
    std::vector<std::int64_t> found_ids;
    // Messages not searched because the search was stopped.
    std::uint64_t not_searched = 0;
};

// The parts of the object information the criteria need, and no more.
std::uint32_t MsgSearchFetchMask(const MessageSearchCriteria& criteria);

// The criteria as the worker compares them: the sender, recipient and terms
// folded unless the search is case-sensitive. Made before the worker starts.
class MsgSearchMatcher
{
public:
    explicit MsgSearchMatcher(const MessageSearchCriteria& criteria);

    const MessageSearchCriteria& criteria() const { return criteria_; }
    std::uint32_t fetch_mask() const { return fetch_mask_; }
    // Whether the message, fetched with fetch_mask(), passes every filter;
    // false for a message whose parts did not read (logged).
    bool Matches(const vellumcrest_object_info& info) const;

private:
    bool Contains(std::string_view field, const std::string& part) const;
    bool PassesText(std::string_view subject, std::string_view body) const;

    const MessageSearchCriteria criteria_;
    const std::uint32_t fetch_mask_;
    std::string sender_;
    std::string recipient_;
    std::vector<std::string> terms_;
};

// Empties the results, then walks the messages, reporting each before it
// is searched; the stop flag is read at the top of each message.
void MessageSearchThread(vc::shell::EnginePort& engine, const MessageSearchCriteria& criteria,
                         const std::atomic<bool>& stop, vc::shell::SearchProgress& progress,
                         MsgSearchResults& results);

} // namespace vc::messages::search
