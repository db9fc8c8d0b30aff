// The rows of the documents list: one document's values, the whole list of
// the current filter, and the redisplay of changed documents with their
// filters.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/controller/doc_row_removal_scope.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

#include <algorithm>

namespace {

// The three words expected in full. AccessLevelText logs a word that equals none of them but still
// names it.
constexpr std::uint32_t kReaderWord = 1;
constexpr std::uint32_t kAuthorWord = 499;
constexpr std::uint32_t kManagerWord = 4095;

} // namespace

// Manager is tested before Author because 499 (0x1F3) lies wholly within 4095 (0xFFF). 0x1FB is
// logged and reads Author; 0 is logged and reads Reader.
QString CDocInterface::AccessLevelText(std::uint32_t permissions)
{
    // The word comes from a share list another user wrote: an odd one is
    // named by the rights it holds (the server enforces the real ones).
    if (permissions != kReaderWord && permissions != kAuthorWord && permissions != kManagerWord)
        LogMessageFormat("CDocInterface::DisplayDocumentRow: unusual permission word 0x%X", permissions);
    if ((permissions & kManagerWord) == kManagerWord)
        return QStringLiteral("Manager");
    if ((permissions & kAuthorWord) == kAuthorWord)
        return QStringLiteral("Author");
    return QStringLiteral("Reader");
}

void CDocInterface::DisplayDocumentRow(const vellumcrest_object_info& info, const double* upload_progress)
{
    // Shared empty objects stand in for a header or private data that is missing or of another
    // kind, so the row is still written, with the defaults they give.
    static const VellumcrestDocument kNoHeader;
    static const VellumcrestDocumentPrivateData kNoPrivateData;
    const auto* found_header = dynamic_cast<const VellumcrestDocument*>(info.header_object.get());
    const VellumcrestDocument& header = found_header != nullptr ? *found_header : kNoHeader;
    const auto* found_data =
        dynamic_cast<const VellumcrestDocumentPrivateData*>(info.private_data_object.get());
    const VellumcrestDocumentPrivateData& data = found_data != nullptr ? *found_data : kNoPrivateData;
    const std::string user = GetCurrentUserName().toStdString();
    const auto id = static_cast<std::int64_t>(info.object_id);

    DocumentRowData row;
    row.object_id = id;
    row.lock_holder = QString::fromStdString(info.lock_user_name);
    row.locked = info.is_locked;
    row.locked_here = info.is_locked_locally;
    row.access_level = AccessLevelText(info.current_user_permissions);
    row.status = QString::fromStdString(header.GetStatus());
    row.name = QString::fromStdString(header.GetDocumentName());
    for (const std::string& folder : header.GetPathFolders())
        row.folders.append(QString::fromStdString(folder));
    row.modifier = QString::fromStdString(info.modifier_name);
    row.last_modified = info.modify_time;
    row.timestamp = static_cast<std::int64_t>(info.timestamp);
    row.upload_pending = info.has_incomplete_version;
    row.total_size = static_cast<std::int64_t>(info.versions_size);
    row.download_pending = info.is_unsynchronized;
    row.download_size = static_cast<std::int64_t>(info.unsynchronized_versions_size);
    row.working_file = state_ != nullptr && state_->HasWork(id);
    // Two facts in one number: the low bit says there are notes, kUnreadBit that they are unread
    // for this user. The tasks below combine their status with the same unread bit.
    row.notes_state = (header.HasNotes() ? 1u : 0u) |
                      (data.AreNotesUnread(header, user) ? DocumentRowData::kUnreadBit : 0u);
    row.tasks_state = static_cast<std::uint32_t>(header.GetTasksStatus(ports_.clock)) |
                      (data.AreTasksUnread(header, user) ? DocumentRowData::kUnreadBit : 0u);
    row.bold =
        data.IsVersionUnread(user, info.last_complete_version_id, info.last_complete_version_creator_name);
    // IsShareListUnread is asked only when info carries a share list or a change to one; without
    // either the row shows nothing unread.
    row.unread_share_list = (info.has(vellumcrest_object_info::kShareList) ||
                             info.has(vellumcrest_object_info::kShareListChange)) &&
                            data.IsShareListUnread(info, user);
    row.flag_kind = static_cast<std::int32_t>(data.FlagColour);

    const double engine_progress = info.transfer_fraction;
    // While uploading, the larger of the engine's fraction and the local one is shown. The
    // caller's value goes before the stored one, which counts only when it is 0 or more. Engine
    // 0.25 and local 0.6 give 0.6; with no local value the -1 loses and 0.25 stays.
    if (info.is_uploading) {
        double local = -1.0;
        if (upload_progress != nullptr) {
            local = *upload_progress;
        } else if (double stored = -1.0;
                   state_ != nullptr && state_->GetUploadProgress(id, stored) && stored >= 0.0) {
            local = stored;
        }
        row.upload_progress = std::max(engine_progress, local);
    } else {
        // The negative sign sets this apart from a running upload while the fraction is kept: 0.25
        // becomes -0.25.
        row.upload_progress = -engine_progress;
    }
    row.download_progress = info.is_synchronizing ? engine_progress : -1.0;
    // A row waiting to leave goes first: the row is made afresh, as after
    // a removal of its own.
    if (row_removals_ != nullptr)
        row_removals_->BeforeWrite(id);
    View().FillRow(row);
}

// Refills the list from the current filter. It is emptied first, so an inactive pane, a session
// that is down or a missing tree leaves it empty.
void CDocInterface::UpdateDocumentRows()
{
    const WaitCursor wait(ports_.waits);
    // A walk whose rows wait to leave (its filter changed on the way)
    // removes no row of the new fill.
    if (row_removals_ != nullptr)
        row_removals_->Flush();
    View().EmptyList();
    vc::shell::CHostTreeView* tree = FilterTree();
    if (IsSessionUp() && active_ && tree != nullptr) {
        ObjectIds ids;
        tree->GetObjIDsInFilter(current_filter_, ids, false);
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            if (FetchObjectInfo(info, true, id, kRowFetchMask))
                DisplayDocumentRow(info, nullptr);
        }
    }
    View().Redisplay();
    UpdateStatusText();
}

// Rewrites a row already in the list and adds none; the filters are not updated here, unlike in
// DisplayDocument.
void CDocInterface::RefreshDocumentRow(std::int64_t id)
{
    if (View().FindRow(id) < 0)
        return;
    vellumcrest_object_info info;
    if (!FetchObjectInfo(info, true, id, kRowFetchMask))
        return;
    DisplayDocumentRow(info, nullptr);
    View().Redisplay();
}

void CDocInterface::DisplayDocument(std::int64_t id, bool ensure_visible, const double* upload_progress)
{
    DisplayDocument(std::vector<std::int64_t>{id}, ensure_visible, upload_progress);
}

// Brings the filters and the list up to date for changed documents. Rows are written during the
// walk, rows that leave go when the removal scope ends, and redisplay, status text and the check
// of the current filter follow once for the whole batch.
void CDocInterface::DisplayDocument(const std::vector<std::int64_t>& ids, bool ensure_visible,
                                    const double* upload_progress)
{
    if (ids.empty())
        return;
    vc::shell::CHostTreeView* tree = FilterTree();
    std::int64_t last_shown = 0;
    bool any_shown = false;
    // The rows that go leave the list together after the walk (one pass over
    // the list instead of one for each), those of documents that are gone
    // (FetchObjectInfo) with them.
    {
        // Must end before Redisplay and EnsureObjectVisible below, so that they work on the list
        // without the leaving rows.
        RowRemovalScope removals(*this);
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            if (!FetchObjectInfo(info, true, id, kRowFetchMask))
                continue;
            // Comes before the filter test below, which has to see where the changed document
            // belongs now.
            UpdateDocumentFilters(info);
            ComputeCommandEnableWord(info);
            // Documents with a timestamp below list_change_stamp_ are not entered as recent here;
            // a session reset puts the stamp back to 0.
            if (static_cast<std::int64_t>(info.timestamp) >= list_change_stamp_ && IsRecentEligible(info))
                EnterRecent(info);

            bool show = false;
            if (active_ && tree != nullptr && tree->IsObjIDInFilter(id, current_filter_)) {
                show = true;
            } else if (ensure_visible) {
                // Outside the current filter, ensure_visible shows the document all the same and,
                // when logged in, switches the area to the Recent filter.
                show = true;
                if (ports_.central.IsLoggedIn())
                    ports_.central.SetActiveType(vc::shell::AreaType::Documents, DocFilters::kRecent);
            } else {
                removals.Remove(id);
            }
            // Stored so that a later redisplay without a progress argument can still find it
            // through GetUploadProgress.
            if (upload_progress != nullptr && state_ != nullptr && state_->IsUploading(id))
                state_->SetUploadProgress(id, *upload_progress);
            if (show) {
                DisplayDocumentRow(info, upload_progress);
                last_shown = id;
                any_shown = true;
            }
        }
    }
    View().Redisplay();
    if (ensure_visible && any_shown)
        View().EnsureObjectVisible(last_shown);
    if (tree == nullptr)
        return;
    QStringList own_folder;
    GetUsersDocumentsFolder(own_folder);
    tree->RegisterFolderPath(own_folder);
    UpdateStatusText();
    AfterFilterChanges();
    // The filter on show may have gone with the changes, so the list falls back to Recent;
    // previous keeps the old value for SetFilter.
    if (!tree->IsFilterAvailable(false, current_filter_)) {
        const std::uint32_t previous = current_filter_;
        SetFilter(DocFilters::kRecent, started_, previous);
    }
}
