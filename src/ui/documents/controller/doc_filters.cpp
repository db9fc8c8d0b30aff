// Which document belongs to which filter: the tests of the fixed filters,
// keeping one document's memberships current, the strict Unread filter and
// the documents checked out on this machine.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

namespace {

const VellumcrestDocument& FilterHeaderOf(const vellumcrest_object_info& info)
{
    static const VellumcrestDocument kNoHeader;
    const auto* header = dynamic_cast<const VellumcrestDocument*>(info.header_object.get());
    return header != nullptr ? *header : kNoHeader;
}

// A document without private data of this user reads as one with the defaults.
const VellumcrestDocumentPrivateData& FilterPrivateDataOf(const vellumcrest_object_info& info)
{
    static const VellumcrestDocumentPrivateData kNoPrivateData;
    const auto* data = dynamic_cast<const VellumcrestDocumentPrivateData*>(info.private_data_object.get());
    return data != nullptr ? *data : kNoPrivateData;
}

QStringList FilterFoldersOf(const VellumcrestDocument& header)
{
    QStringList folders;
    for (const std::string& folder : header.GetPathFolders())
        folders.append(QString::fromStdString(folder));
    return folders;
}

// ASCII letters folded only, as every case fold of the program.
bool EqualsIgnoringAsciiCase(std::string_view left, std::string_view right)
{
    if (left.size() != right.size())
        return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(left[i]) != fold(right[i]))
            return false;
    }
    return true;
}

} // namespace

DocFilterParams CDocInterface::GetFilterParams(std::uint32_t filter)
{
    DocFilterParams params;
    switch (filter) {
    case 100:
    case DocFilters::kRecent:
    case 112:
        VC_FATAL("CDocInterface::GetFilterParams");
    case DocFilters::kAll:
        params.tests = DocFilterParams::kHidden | DocFilterParams::kOutsideBackups;
        params.hidden = false;
        break;
    case DocFilters::kSearch:
        params.tests = DocFilterParams::kNever;
        break;
    case 104:
        params.tests = DocFilterParams::kHidden | DocFilterParams::kTasks;
        params.tasks_incomplete = true;
        params.hidden = false;
        break;
    case DocFilters::kLockedByMe:
        params.tests = DocFilterParams::kLockedByMe;
        params.locked_by_me = true;
        break;
    case 106:
        params.tests = DocFilterParams::kHidden | DocFilterParams::kFlagged;
        params.flagged = true;
        params.hidden = false;
        break;
    case DocFilters::kUnread:
    case DocFilters::kTrulyUnread:
        params.tests = DocFilterParams::kHidden | DocFilterParams::kUnread;
        params.unread = true;
        params.hidden = false;
        break;
    case 108:
        params.tests = DocFilterParams::kHidden;
        params.hidden = true;
        break;
    case 109:
        params.tests = DocFilterParams::kHidden | DocFilterParams::kNeedsDownload;
        params.needs_download = true;
        params.hidden = false;
        break;
    case 110:
        params.tests = DocFilterParams::kHidden | DocFilterParams::kTransferring;
        params.transferring = true;
        params.hidden = false;
        break;
    default:
        break;
    }
    return params;
}

bool CDocInterface::IsInBackupsFolder(const vellumcrest_object_info& info) const
{
    const std::vector<std::string> folders = FilterHeaderOf(info).GetPathFolders();
    return !folders.empty() && EqualsIgnoringAsciiCase(folders.front(), GetBackupsFolderName().toStdString());
}

bool CDocInterface::IsDocumentUnread(const vellumcrest_object_info& info) const
{
    const std::string user = GetCurrentUserName().toStdString();
    const VellumcrestDocument& header = FilterHeaderOf(info);
    const VellumcrestDocumentPrivateData& data = FilterPrivateDataOf(info);
    if (data.IsVersionUnread(user, info.last_complete_version_id, info.last_complete_version_creator_name) ||
        data.AreNotesUnread(header, user) || data.AreTasksUnread(header, user))
        return true;
    const bool share_list_known =
        info.has(vellumcrest_object_info::kShareList) || info.has(vellumcrest_object_info::kShareListChange);
    return share_list_known && data.IsShareListUnread(info, user);
}

bool CDocInterface::IsRecentEligible(const vellumcrest_object_info& info) const
{
    return !FilterPrivateDataOf(info).Hidden && !IsInBackupsFolder(info);
}

bool CDocInterface::DocumentMatchesFilter(const vellumcrest_object_info& info, const DocFilterParams& params,
                                          bool check_backups) const
{
    return MatchesFacts(FactsOf(info, check_backups), params);
}

CDocInterface::DocumentFacts CDocInterface::FactsOf(const vellumcrest_object_info& info,
                                                    bool check_backups) const
{
    const VellumcrestDocument& header = FilterHeaderOf(info);
    const VellumcrestDocument::TasksStatus tasks = header.GetTasksStatus(ports_.clock);
    DocumentFacts facts;
    facts.hidden = FilterPrivateDataOf(info).Hidden;
    facts.in_backups = check_backups && IsInBackupsFolder(info);
    facts.tasks_incomplete =
        tasks == VellumcrestDocument::kTasksOpen || tasks == VellumcrestDocument::kTasksOverdue;
    facts.locked_by_me =
        info.is_locked && QString::fromStdString(info.lock_user_name) == GetCurrentUserName();
    facts.flagged = FilterPrivateDataOf(info).FlagColour != 0;
    facts.unread = IsDocumentUnread(info);
    facts.needs_download = info.is_unsynchronized;
    facts.transferring = info.is_synchronizing || info.is_uploading;
    return facts;
}

bool CDocInterface::MatchesFacts(const DocumentFacts& facts, const DocFilterParams& params)
{
    const std::uint32_t tests = params.tests;
    if ((tests & DocFilterParams::kHidden) != 0 && facts.hidden != params.hidden)
        return false;
    if ((tests & DocFilterParams::kNever) != 0)
        return false;
    if ((tests & DocFilterParams::kOutsideBackups) != 0)
        return !facts.in_backups;
    if ((tests & DocFilterParams::kTasks) != 0 && facts.tasks_incomplete != params.tasks_incomplete)
        return false;
    if ((tests & DocFilterParams::kLockedByMe) != 0 &&
        (facts.in_backups || (params.locked_by_me && !facts.locked_by_me)))
        return false;
    if ((tests & DocFilterParams::kFlagged) != 0 && facts.flagged != params.flagged)
        return false;
    if ((tests & DocFilterParams::kUnread) != 0 && facts.unread != params.unread)
        return false;
    if ((tests & DocFilterParams::kNeedsDownload) != 0 &&
        (facts.in_backups || (params.needs_download && !facts.needs_download)))
        return false;
    if ((tests & DocFilterParams::kTransferring) != 0 &&
        (facts.in_backups || (params.transferring && !facts.transferring)))
        return false;
    return true;
}

bool CDocInterface::ApplyFilterToDocument(std::uint32_t filter, const vellumcrest_object_info& info)
{
    if (!DocumentMatchesFilter(info, GetFilterParams(filter), true))
        return false;
    if (vc::shell::CHostTreeView* tree = FilterTree())
        tree->AddObjIDtoFilter(filter, static_cast<std::int64_t>(info.object_id));
    return true;
}

void CDocInterface::UpdateDocumentFilters(const vellumcrest_object_info& info)
{
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return;
    const auto id = static_cast<std::int64_t>(info.object_id);
    const bool hidden = FilterPrivateDataOf(info).Hidden;
    std::vector<std::uint32_t> keep{DocFilters::kSearch};
    if (current_filter_ == DocFilters::kUnread && !hidden)
        keep.push_back(DocFilters::kUnread);
    const VellumcrestDocument& header = FilterHeaderOf(info);
    const QStringList folders = FilterFoldersOf(header);
    // A document that stays in its folder keeps the membership (the folder
    // is not removed and made again on the way).
    const std::uint32_t folder = folders.isEmpty() ? 0 : tree->GetPathID(folders);
    const bool stays_in_folder = folder != 0 && !hidden && tree->IsObjIDInFilter(id, folder);
    tree->RemoveObjIDfromAllFilters(id, !stays_in_folder, &keep);
    if (!hidden) {
        if (!folders.isEmpty())
            tree->AddPath(id, false, folders);
        const QString status = QString::fromStdString(header.GetStatus());
        if (!status.isEmpty() && !status_texts_.contains(status, Qt::CaseInsensitive))
            status_texts_.append(status);
    }
    // The document's facts once, then the tests of every filter on them.
    const DocumentFacts facts = FactsOf(info, true);
    for (std::uint32_t filter = DocFilters::kAll; filter <= DocFilters::kTrulyUnread; ++filter)
        if (MatchesFacts(facts, GetFilterParams(filter)))
            tree->AddObjIDtoFilter(filter, id);
}

void CDocInterface::PruneUnreadFilter()
{
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return;
    DocFilterParams unread;
    unread.tests = DocFilterParams::kUnread;
    unread.unread = true;
    ObjectIds ids;
    tree->GetObjIDsInFilter(DocFilters::kUnread, ids, false);
    for (const std::int64_t id : ids) {
        vellumcrest_object_info info;
        if (!FetchObjectInfo(
                info, true, id,
                vellumcrest_object_info::kVersionSummary | vellumcrest_object_info::kHeaderObject |
                    vellumcrest_object_info::kShareListChange | vellumcrest_object_info::kPrivateData))
            continue;
        if (!DocumentMatchesFilter(info, unread, true))
            tree->RemoveObjIDfromFilter(DocFilters::kUnread, id);
    }
    tree->UpdateObjectCounts();
}

void CDocInterface::GetLocallyLockedDocumentIDs(std::vector<std::int64_t>& ids)
{
    ids.clear();
    vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return;
    ObjectIds locked;
    tree->GetObjIDsInFilter(DocFilters::kLockedByMe, locked, false);
    for (const std::int64_t id : locked) {
        vellumcrest_object_info info;
        if (FetchObjectInfo(info, true, id, vellumcrest_object_info::kLock) && info.is_locked_locally)
            ids.push_back(id);
    }
}
