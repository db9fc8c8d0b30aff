/*
 * Searches the local messages from the highest id down and collects the ids that pass every
 * filter. MessageSearchThread builds one matcher from the criteria, fetches each message with the
 * matcher's mask and lets Matches decide. The mask and the tests in Matches belong together: a
 * test may only read a part that the mask requested. The stop flag is the one input that may
 * change during the run; progress and results are written as the walk goes on.
 */
#include "ui/messages/search/msg_search_worker.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/search/doc_search_filters.h"
#include "ui/documents/search/doc_search_text.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/model/vouched_message_header.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>

namespace vc::messages::search {
namespace {

using Info = vellumcrest_object_info;
using vc::documents::search::FoldAscii;

constexpr std::uint32_t kSearchedMessageKind = 2;

// Returns false in every case, so that Matches can log the unreadable part and reject the message
// in one statement.
bool SearchPartUnreadable(const Info& info, const char* part)
{
    LogMessageFormat("MessageSearchThread: message %llu skipped, its %s did not read",
                     static_cast<unsigned long long>(info.object_id), part);
    return false;
}

} // namespace

// A body search that includes marked messages adds the metadata but not the private data; a
// subject-only search that leaves marked ones out does the reverse.
std::uint32_t MsgSearchFetchMask(const MessageSearchCriteria& criteria)
{
    std::uint32_t mask = Info::kHeaderObject | Info::kCreation | Info::kLastModification;
    if (criteria.text_filter && criteria.in_body)
        mask |= Info::kMetadataObject;
    if (!criteria.include_marked_for_delete)
        mask |= Info::kPrivateData;
    return mask;
}

MsgSearchMatcher::MsgSearchMatcher(const MessageSearchCriteria& criteria)
    : criteria_(criteria), fetch_mask_(MsgSearchFetchMask(criteria))
{
    const bool exact = criteria_.case_sensitive;
    // Folding the wanted texts once here spares doing it again for every message.
    sender_ = exact ? criteria_.sender : FoldAscii(criteria_.sender);
    recipient_ = exact ? criteria_.recipient : FoldAscii(criteria_.recipient);
    if (criteria_.text_filter)
        terms_ = vc::documents::search::SearchTerms(criteria_.text, exact);
}

// The part must be one the constructor prepared, already folded unless the search is
// case-sensitive.
bool MsgSearchMatcher::Contains(std::string_view field, const std::string& part) const
{
    if (criteria_.case_sensitive)
        return field.find(part) != std::string_view::npos;
    return vc::documents::search::ContainsFolded(field, part);
}

bool MsgSearchMatcher::Matches(const Info& info) const
{
    const VellumcrestMessage* header = VouchedMessageHeader(info, "MessageSearchThread");
    if (header == nullptr)
        return SearchPartUnreadable(info, "header");
    if ((fetch_mask_ & Info::kPrivateData) != 0) {
        const auto* private_data =
            dynamic_cast<const VellumcrestMessagePrivateData*>(info.private_data_object.get());
        // A missing object also gives null from the cast. Its deletion mark is then unknown, so
        // the message is left out rather than taken as unmarked.
        if (!info.has(Info::kPrivateData) || private_data == nullptr)
            return SearchPartUnreadable(info, "private data");
        if (private_data->MarkedForDeletion)
            return false;
    }
    // Stays empty when the body was not fetched. That is harmless, since PassesText looks at the
    // body only under the condition that put it in the mask. The view borrows from info and must
    // not outlive this call.
    std::string_view body;
    if ((fetch_mask_ & Info::kMetadataObject) != 0) {
        const auto* metadata = dynamic_cast<const VellumcrestMessageMetadata*>(info.metadata_object.get());
        if (!info.has(Info::kMetadataObject) || metadata == nullptr)
            return SearchPartUnreadable(info, "body");
        body = metadata->Text.view();
    }

    // Whose message it is: the sender exactly as the office names users.
    const bool own = header->Sender == std::string_view(criteria_.current_user);
    // Each message counts as either sent or received, never both: one that users send to
    // themselves is sent, so Inbox Only does not find it.
    if (own ? !criteria_.include_sent : !criteria_.include_received)
        return false;

    if (criteria_.sender_filter && !Contains(header->Sender.view(), sender_))
        return false;
    if (criteria_.recipient_filter) {
        // One matching recipient is enough; a message without recipients fails this filter.
        bool found = false;
        for (const WipedText& recipient : header->Recipients)
            if (Contains(recipient.view(), recipient_)) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }

    if (criteria_.date_filter) {
        if (!info.has(Info::kCreation))
            return SearchPartUnreadable(info, "creation time");
        // The creation time is cut to the start of its local day, so a message from the afternoon
        // of the last day still passes when that limit is itself a start of day. Each limit counts
        // only if given, which allows open ranges.
        const std::int64_t day = vc::documents::search::StartOfLocalDay(info.create_time);
        if (criteria_.from_date_given && day < criteria_.from_date)
            return false;
        if (criteria_.to_date_given && day > criteria_.to_date)
            return false;
    }

    return !criteria_.text_filter || PassesText(header->Subject.view(), body);
}

bool MsgSearchMatcher::PassesText(std::string_view subject, std::string_view body) const
{
    if (!criteria_.in_subject && !criteria_.in_body)
        return false;
    if (terms_.empty())
        return true;
    // A copy, because found terms are struck off and the matcher is used again for the next
    // message. Subject and body share the list: with the terms "plan" and "budget", one may be in
    // the subject and the other in the body.
    std::vector<std::string> terms = terms_;
    const bool exact = criteria_.case_sensitive;
    if (criteria_.in_subject)
        vc::documents::search::RemoveFoundTerms(subject, exact, terms);
    if (criteria_.in_body)
        vc::documents::search::RemoveFoundTerms(body, exact, terms);
    return terms.empty();
}

void MessageSearchThread(vc::shell::EnginePort& engine, const MessageSearchCriteria& criteria,
                         const std::atomic<bool>& stop, vc::shell::SearchProgress& progress,
                         MsgSearchResults& results)
{
    results = MsgSearchResults{};
    const MsgSearchMatcher matcher(criteria);
    std::vector<std::int64_t> ids;
    // A failed listing is searched as an empty one, so ids it may have left behind are not used.
    if (!engine.get_object_ids(kSearchedMessageKind, ids))
        ids.clear();
    std::sort(ids.begin(), ids.end());
    const std::size_t total = ids.size();
    std::size_t processed = 0;
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        if (stop.load()) {
            // Stopped after 4 of 10 messages, this gives 6; the matches found until then stay in
            // the results.
            results.not_searched = total - processed;
            break;
        }
        progress.ItemReached(processed, total);
        progress.MatchesSoFar(results.found_ids.size());
        // Counted before the fetch, so a message that cannot be fetched still counts as processed.
        ++processed;
        Info info;
        if (!engine.get_object_info(*id, matcher.fetch_mask(), info))
            continue;
        if (matcher.Matches(info))
            results.found_ids.push_back(*id);
    }
}

} // namespace vc::messages::search
