/*
 * Prepares the search criteria for the worker, chooses which parts of a document's information to
 * fetch, and checks the fetched information against each filter. A filter that is off lets every
 * document pass. The fetch masks and the checks belong together: a check that reads a new part
 * needs that part in the mask as well. User names are folded on both sides before they are
 * compared.
 */
#include "ui/documents/search/doc_search_filters.h"

#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/search/doc_search_text.h"

#include <QDateTime>

namespace vc::documents::search {
namespace {

// These four user values are patterns: anyone, anyone but the current user, the current user
// alone, and nobody. Any other value is a user name that must match in full.
constexpr const char* kAnyUser = "*";
constexpr const char* kAnyOtherUser = "?";
constexpr const char* kOnlyMe = "/";
constexpr const char* kNoUser = "|";
constexpr std::uint64_t kBytesPerKb = 1024;

bool IsShareListRole(const DocSearchCriteria& criteria)
{
    return criteria.role_shared_with || criteria.role_reader || criteria.role_author || criteria.role_manager;
}

// Creator, last modifier or lock holder against the value.
bool NameFieldMatches(const PreparedCriteria& prepared, const std::string& field, bool no_user_allowed)
{
    const std::string folded = FoldAscii(field);
    const std::string& value = prepared.user;
    if (value == kAnyUser)
        return !folded.empty();
    if (value == kAnyOtherUser)
        return !folded.empty() && folded != prepared.current_user;
    if (value == kOnlyMe)
        return folded == prepared.current_user;
    // An empty field matches nobody only where the caller allows it, which PassesUser does for the
    // lock holder but not for the creator or the last modifier.
    if (value == kNoUser)
        return no_user_allowed && folded.empty();
    // Whole names only: "ann" does not find "anna".
    return !folded.empty() && folded == value;
}

// The shares of the list, names folded, with their words.
std::vector<std::pair<std::string, std::int32_t>> SharesOf(const vellumcrest_object_share_list& list)
{
    std::vector<std::pair<std::string, std::int32_t>> shares;
    int index = list.get_first_share();
    // get_next_share fills in the share and moves the index on; a negative index ends the loop, at
    // once for an empty list.
    while (index >= 0) {
        std::string name;
        std::int32_t word = 0;
        list.get_next_share(index, name, word);
        shares.emplace_back(FoldAscii(name), word);
    }
    return shares;
}

bool SharedWithMatches(const PreparedCriteria& prepared,
                       const std::vector<std::pair<std::string, std::int32_t>>& shares)
{
    // The patterns go by the number of shares alone: "/" wants exactly one and "?" more than one,
    // without a look at the names. Only a typed name is compared with them.
    const std::string& value = prepared.user;
    if (value == kAnyUser)
        return !shares.empty();
    if (value == kAnyOtherUser)
        return shares.size() > 1;
    if (value == kOnlyMe)
        return shares.size() == 1;
    if (value == kNoUser)
        return shares.empty();
    for (const auto& [name, word] : shares)
        if (name == value)
            return true;
    return false;
}

bool LevelMatches(const PreparedCriteria& prepared,
                  const std::vector<std::pair<std::string, std::int32_t>>& shares, std::int32_t level)
{
    const std::string& value = prepared.user;
    // Only shares with exactly this level count. For the author level with ann as author and
    // current user, and bob as reader, any is true and other is false: "/" matches and "?" does
    // not.
    bool any = false;
    bool other = false;
    for (const auto& [name, word] : shares) {
        if (word != level)
            continue;
        if (value == name)
            return true;
        any = true;
        other = other || name != prepared.current_user;
    }
    if (value == kAnyUser)
        return any;
    if (value == kAnyOtherUser)
        return other;
    if (value == kOnlyMe)
        return any && !other;
    if (value == kNoUser)
        return !any;
    return false;
}

} // namespace

PreparedCriteria::PreparedCriteria(const DocSearchCriteria& criteria_in, const std::string& current_user_name)
    : criteria(criteria_in), user(FoldAscii(criteria_in.user.toStdString())),
      current_user(FoldAscii(current_user_name))
{
    // Reads the member copy, which is declared first and so is already built. PassesStatus expects
    // the status folded here, because it folds only the document's side.
    status =
        criteria.case_sensitive ? criteria.status.toStdString() : FoldAscii(criteria.status.toStdString());
    if (criteria.text_filter)
        terms = SearchTerms(criteria.text.toStdString(), criteria.case_sensitive);
}

std::uint32_t DocSearchFetchMask(const DocSearchCriteria& criteria)
{
    using Info = vellumcrest_object_info;
    // These parts are asked for whatever the criteria; each part below is added only when a filter
    // or a searched field reads it.
    std::uint32_t mask =
        Info::kCreation | Info::kLastModification | Info::kHeaderObject | Info::kVersionSummary;
    if (criteria.user_filter && IsShareListRole(criteria))
        mask |= Info::kShareList;
    if (criteria.user_filter && criteria.role_locked_by)
        mask |= Info::kLock;
    if (criteria.text_filter && (criteria.in_notes || criteria.in_tasks))
        mask |= Info::kMetadataObject;
    if (criteria.text_filter && criteria.in_version_descriptions)
        mask |= Info::kVersions | Info::kVersionMetadata;
    // Two readers need the private data: PassesDeleted for the hidden mark, and the text search
    // for the flag text.
    if (!criteria.include_marked_for_delete || (criteria.text_filter && criteria.in_flags))
        mask |= Info::kPrivateData;
    return mask;
}

bool ContentDecidesFirst(const PreparedCriteria& prepared)
{
    const DocSearchCriteria& criteria = prepared.criteria;
    const bool other_fields = criteria.in_name || criteria.in_folder || criteria.in_description ||
                              criteria.in_flags || criteria.in_notes || criteria.in_tasks ||
                              criteria.in_version_descriptions;
    // A text without terms matches without any look at the content, so the content could not
    // decide then.
    return criteria.text_filter && criteria.in_content && !other_fields && !prepared.terms.empty() &&
           !criteria.status_filter && !criteria.size_filter;
}

std::uint32_t DocSearchContentFirstMask(const DocSearchCriteria& criteria)
{
    using Info = vellumcrest_object_info;
    std::uint32_t mask = DocSearchFetchMask(criteria) & ~(Info::kHeaderObject | Info::kPrivateData);
    // Before the content, the times and their users serve only the filters
    // that ask for them.
    const bool names = criteria.user_filter && (criteria.role_creator || criteria.role_last_modifier);
    // With neither a date nor a user filter, only the version summary is left in the mask.
    // SearchContentFirst tests for exactly that value before it reads whole batches of summaries.
    if (!criteria.date_filter && !names)
        mask &= ~(Info::kCreation | Info::kLastModification);
    return mask;
}

bool PassesDeleted(const PreparedCriteria& prepared, const VellumcrestDocumentPrivateData& private_data)
{
    return prepared.criteria.include_marked_for_delete || !private_data.Hidden;
}

std::int64_t StartOfLocalDay(std::int64_t time)
{
    // 15:30 becomes 00:00 of the same local day. Going through the calendar date keeps this right
    // on days that are not 24 hours long.
    const QDate day = QDateTime::fromSecsSinceEpoch(time).date();
    return QDateTime(day, QTime(0, 0)).toSecsSinceEpoch();
}

bool PassesDate(const PreparedCriteria& prepared, const vellumcrest_object_info& info)
{
    const DocSearchCriteria& criteria = prepared.criteria;
    if (!criteria.date_filter)
        return true;
    // Whole days are compared, so a document changed at 23:59 on the last day still passes when
    // to_date is that day's local midnight.
    const std::int64_t day =
        StartOfLocalDay(criteria.date_is_last_modified ? info.modify_time : info.create_time);
    if (criteria.from_date_given && day < criteria.from_date)
        return false;
    return !(criteria.to_date_given && day > criteria.to_date);
}

bool PassesStatus(const PreparedCriteria& prepared, const VellumcrestDocument& header)
{
    if (!prepared.criteria.status_filter)
        return true;
    // Compared where it lies: the status is another user's text.
    const std::string_view status = header.StatusText();
    // A part of the status is enough: without case, "raft" finds "Draft". An empty status text
    // passes every document.
    return prepared.criteria.case_sensitive ? status.find(prepared.status) != std::string_view::npos
                                            : ContainsFolded(status, prepared.status);
}

bool PassesUser(const PreparedCriteria& prepared, const vellumcrest_object_info& info)
{
    const DocSearchCriteria& criteria = prepared.criteria;
    if (!criteria.user_filter)
        return true;
    // The first role set, in this order, decides alone; later ones are not looked at.
    if (criteria.role_creator)
        return NameFieldMatches(prepared, info.creator_name, false);
    if (criteria.role_last_modifier)
        return NameFieldMatches(prepared, info.modifier_name, false);
    // A document that is not locked is compared as an empty name, whatever lock name it carries,
    // so only "|" can match it.
    if (criteria.role_locked_by)
        return NameFieldMatches(prepared, info.is_locked ? info.lock_user_name : std::string(), true);
    // A list that is missing is not an empty one: without this test "|" would match documents
    // whose shares are unknown.
    if (!info.has(vellumcrest_object_info::kShareList))
        return false;
    const auto shares = SharesOf(info.share_list);
    if (criteria.role_shared_with)
        return SharedWithMatches(prepared, shares);
    if (criteria.role_reader)
        return LevelMatches(prepared, shares, vc::share_permission::kReader);
    if (criteria.role_author)
        return LevelMatches(prepared, shares, vc::share_permission::kAuthor);
    if (criteria.role_manager)
        return LevelMatches(prepared, shares, vc::share_permission::kManager);
    // The form always names a role with the user filter.
    return false;
}

bool PassesSize(const PreparedCriteria& prepared, const vellumcrest_object_info& info)
{
    const DocSearchCriteria& criteria = prepared.criteria;
    if (!criteria.size_filter)
        return true;
    // The division rounds down: 2047 bytes count as 1 KB, which fails "at least 2" and passes "at
    // most 1".
    const auto kb = static_cast<std::int64_t>((info.versions_size + info.header_metadata_size) / kBytesPerKb);
    if (criteria.at_least_given && kb < criteria.at_least_kb)
        return false;
    return !(criteria.at_most_given && kb > criteria.at_most_kb);
}

} // namespace vc::documents::search
