// The message filters: each message sorted into the filters its header,
// private data and download state put it in, the first sorting of a
// session (from the stored cache and the login's changed messages, or from
// every message), and the choice of the shown filter.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/message_read_rules.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/model/vouched_message_header.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>

// Either pointer may be null, and callers must test both. The private data pointer is borrowed
// from the snapshot, so it must not outlive info; it is null when the object is missing or of
// another type.
CMsgInterface::Parts CMsgInterface::PartsOf(const vellumcrest_object_info& info, const char* reader)
{
    return {VouchedMessageHeader(info, reader),
            dynamic_cast<const VellumcrestMessagePrivateData*>(info.private_data_object.get())};
}

void CMsgInterface::RemoveFromAllFilters(std::int64_t id)
{
    if (vc::shell::CHostTreeView* tree = FilterTree(); tree != nullptr) {
        // AssignToFilters begins with this removal, so without the exception a re-sorted message
        // would drop out of the search results on display.
        const std::vector<std::uint32_t> keep{kSearch};
        tree->RemoveObjIDfromAllFilters(id, false, &keep);
    }
}

// Removes the message first and then adds it where it belongs now, so sorting it again is
// harmless. A flagged, unread message from someone else goes to 201, 204 and 206; once read,
// sorting it again leaves it in 201 and 204.
void CMsgInterface::AssignToFilters(const vellumcrest_object_info& info)
{
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return;
    const auto id = static_cast<std::int64_t>(info.object_id);
    RemoveFromAllFilters(id);
    const Parts parts = PartsOf(info, "CMsgInterface::AssignToFilters");
    if (parts.header == nullptr || parts.private_data == nullptr) {
        LogMessageFormat(
            "CMsgInterface::AssignToFilters: message %lld has no readable header or private data",
            static_cast<long long>(id));
        // The removal has already happened, so an unreadable message does not linger in the
        // filters it was in before.
        return;
    }
    // Returning here keeps a marked message out of the inbox, sent, flagged, unread and download
    // filters, and so out of their counts.
    if (parts.private_data->MarkedForDeletion) {
        tree->AddObjIDtoFilter(kDeleted, id);
        return;
    }
    const std::string user = GetCurrentUserName().toStdString();
    const bool own = parts.header->Sender == std::string_view(user);
    // A message the user sent to themselves lands in both inbox and sent; one sent only to others
    // lands in sent alone.
    if (!own || parts.header->IsSenderARecipient())
        tree->AddObjIDtoFilter(kInbox, id);
    if (own)
        tree->AddObjIDtoFilter(kSent, id);
    if (parts.private_data->Flag != 0)
        tree->AddObjIDtoFilter(kFlagged, id);
    if (IsMessageUnread(*parts.header, *parts.private_data, user))
        tree->AddObjIDtoFilter(kUnread, id);
    if (info.is_unsynchronized)
        tree->AddObjIDtoFilter(kDownload, id);
}

// The result says only whether the object still exists: true also covers an object of another kind
// that was skipped. check_kind is for ids that may belong to any kind of object, such as the
// login's changed ids.
bool CMsgInterface::SortMessage(std::int64_t id, bool check_kind)
{
    if (check_kind) {
        vellumcrest_object_info kind;
        // Asks for no object parts, as only the kind matters yet; the fuller read below is then
        // made for messages alone. A vanished object is removed because the cache may just have
        // put it into a filter.
        if (!ports_.engine.get_object_info(id, 0, kind)) {
            RemoveFromAllFilters(id);
            return false;
        }
        if (kind.object_type != kMessageKind)
            return true;
    }
    vellumcrest_object_info info;
    if (!ports_.engine.get_object_info(id, kSortParts, info)) {
        RemoveFromAllFilters(id);
        return false;
    }
    if (info.object_type != kMessageKind) {
        // The engine listed it as a message: its database disagrees with
        // itself. The object stays out of the message filters.
        LogMessageFormat("CMsgInterface::DoInitialFilterAndDisplaySequence: object %lld is not a message",
                         static_cast<long long>(id));
        return true;
    }
    // AssignToFilters and StoreEnableWord both take the id from the snapshot, so it is set to the
    // id that was asked for.
    info.object_id = static_cast<std::uint64_t>(id);
    AssignToFilters(info);
    StoreEnableWord(info);
    return true;
}

// Fills the filters in one of two ways. With a usable cache it loads the stored contents and
// words, then re-sorts only the login's changed objects; otherwise it sorts every message the
// engine lists. With 5000 cached messages and 12 changed ones, only those 12 are read again.
void CMsgInterface::DoInitialFilterAndDisplaySequence(const CMsgState::CachedFilters* cache,
                                                      const CMsgState::CachedEnableWords* words,
                                                      const vc::shell::LoginSummary* login)
{
    if (!IsSessionOnline() && !IsSessionOffline())
        return;
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return;
    const WaitCursor wait(ports_.waits);
    // The cache serves only together with its words and a login summary whose sync start is not 0;
    // otherwise everything is sorted afresh.
    const bool cached =
        cache != nullptr && words != nullptr && login != nullptr && login->sync_start_object_timestamp != 0;
    Ids ids;
    if (cached) {
        ids = login->changed_ids;
        for (const auto& entry : cache->filters) {
            if (entry == nullptr)
                continue;
            const std::uint32_t filter = entry->filter_id;
            // Our own record, read back from the disk: only message filters
            // other than search are taken from it.
            if (!tree->IsFilterAvailable(false, filter) || filter < kInbox || filter > kDownload ||
                filter == kSearch) {
                LogMessageFormat(
                    "CMsgInterface::DoInitialFilterAndDisplaySequence - filter does not exist: %u", filter);
                continue;
            }
            if (entry->object_ids.empty())
                continue;
            // The stored ids are put in ascending order without repeats before the tree gets them:
            // 9, 4, 9 becomes 4, 9.
            ObjectIds sorted(entry->object_ids.begin(), entry->object_ids.end());
            std::sort(sorted.begin(), sorted.end());
            sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
            tree->AddObjIDsToFilter(sorted, filter, false);
        }
        enable_words_.RemoveAll();
        const bool offline = IsSessionOffline();
        // The two stored lists may differ in length. With 10 ids and 8 words only 8 pairs are
        // taken; the last two messages have no word and allow nothing until they are sorted.
        const std::size_t pairs = std::min(words->message_ids.size(), words->enable_words.size());
        // A stored word may hold bits that need a connection, so an offline start strips them:
        // 0x79F becomes 0x602.
        for (std::size_t i = 0; i < pairs; ++i)
            enable_words_.SetAt(words->message_ids[i],
                                offline ? ConvertToOffline(words->enable_words[i]) : words->enable_words[i]);
    } else if (!ports_.engine.get_object_ids(kMessageKind, ids)) {
        // A failed listing counts as no messages; the list, the status text and the counts below
        // are still brought up to date.
        ids.clear();
    }

    int changed = 0;
    int deleted = 0;
    // Runs after the cache is loaded, so that a changed message's fresh filters and word replace
    // its stored ones.
    for (const std::int64_t id : ids) {
        if (SortMessage(id, cached))
            ++changed;
        else
            ++deleted;
    }
    Log(QString::asprintf("CMsgInterface::DoInitialFilterAndDisplaySequence: %d changed, %d deleted messages",
                          changed, deleted));
    RefreshList();
    UpdateStatusText();
    AfterFilterChanges();
}

// Without a tree the count is 0, which turns off the commands that work on a whole filter.
std::size_t CMsgInterface::CountInFilter(std::uint32_t filter) const
{
    const vc::shell::CHostTreeView* tree = FilterTree();
    return tree != nullptr ? tree->GetNumObjIDsInFilter(filter) : 0;
}

// To be called once the filters are settled, since all three displays are derived from their
// counts. The inbox item turns bold by the unread filter, not by the inbox's own contents.
void CMsgInterface::AfterFilterChanges()
{
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return;
    tree->SetInboxBold(tree->GetNumObjIDsInFilter(kUnread) != 0);
    // The callback is optional, and calling an empty std::function would throw.
    if (ports_.update_unread_indicator)
        ports_.update_unread_indicator();
    tree->UpdateObjectCounts();
}

// An unknown filter is ignored and the current one stays; a hidden one is replaced by the inbox.
// Hiding 204 and asking for it therefore shows 201.
void CMsgInterface::SetFilter(std::uint32_t filter, bool refresh)
{
    if (filter < kInbox || filter > kDownload)
        return;
    const COptions& options = ports_.central.GetUserOptions();
    if (options.IsFilterHidden(static_cast<std::int32_t>(filter)))
        filter = kInbox;
    // The options are the user's data from the server: an inbox they hide
    // is still where messages show.
    if (filter == kInbox && options.IsFilterHidden(static_cast<std::int32_t>(kInbox)))
        LogMessage("CMsgInterface::SetFilter: the user's options hide the inbox; it is shown anyway");
    // The header and text views still show a message from the previous filter, which may not be in
    // the new one.
    View().ClearHeaderView();
    View().ClearTextView();
    // Recorded before the session check, so the choice is kept even when there is no session to
    // list messages from.
    current_filter_ = filter;
    if (!IsSessionOnline() && !IsSessionOffline())
        return;
    if (refresh)
        RefreshList();
    // An inactive messages area gets its list refreshed, but the search form and the tree's
    // selected item are left alone.
    if (!active_)
        return;
    View().ShowSearchForm(filter == kSearch);
    // Unread and Download have no item of their own in the tree.
    if (vc::shell::CHostTreeView* tree = FilterTree(); tree != nullptr && tree->FilterItem(filter) != nullptr)
        tree->SetFilter(filter);
}
