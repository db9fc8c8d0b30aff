// The controller's questions about single documents: their object
// information, whether they belong in the ordinary filters, whether they are
// open for editing, and the list's status line.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/main_frame_port.h"

#include <optional>

namespace {

constexpr std::uint32_t kTrulyUnreadDocumentsFilter = 111;

} // namespace

// The common lookup behind this controller's tests and commands. A failed fetch has a side effect:
// the id is taken out of all filters. Quiet callers, such as the loops of MoveDocuments, get no
// wait cursor from here.
bool CDocInterface::FetchObjectInfo(vellumcrest_object_info& info, bool quiet, std::int64_t id,
                                    std::uint32_t mask)
{
    // Declared outside the if so that the cursor, once set, lasts until the function returns.
    std::optional<WaitCursor> wait;
    if (!quiet)
        wait.emplace(ports_.waits);
    if (!ports_.engine.get_object_info(id, mask, info)) {
        RemoveFromAllFilters(id);
        return false;
    }
    // Both parts are present only if the mask asked for them; the metadata is then handed its
    // header.
    if (info.header_object != nullptr && info.metadata_object != nullptr) {
        auto* metadata = dynamic_cast<VellumcrestDocumentMetadata*>(info.metadata_object.get());
        auto* header = dynamic_cast<VellumcrestDocument*>(info.header_object.get());
        if (metadata != nullptr && header != nullptr)
            metadata->SetHeader(header);
    }
    return true;
}

// The result has one summary per id, in a list of the same length. A failed or miscounted answer
// is replaced by default summaries, so callers can pair the two lists by index.
std::vector<vellumcrest_object_summary>
CDocInterface::FetchUnverifiedSummaries(const std::vector<std::int64_t>& ids)
{
    std::vector<vellumcrest_object_summary> summaries;
    if (!ports_.engine.get_unverified_object_summaries(ids, summaries) || summaries.size() != ids.size())
        summaries.assign(ids.size(), vellumcrest_object_summary{});
    return summaries;
}

// Uses the private data in info if it was fetched, and otherwise fetches it. A document that
// cannot be fetched counts as hidden, while one without private data counts as visible.
bool CDocInterface::GetPrivateDataHiddenFlag(const vellumcrest_object_info* info, std::int64_t id)
{
    vellumcrest_object_info fetched;
    if (info == nullptr || !info->has(vellumcrest_object_info::kPrivateData)) {
        if (!FetchObjectInfo(fetched, false, id, vellumcrest_object_info::kPrivateData))
            return true;
        // fetched lives at function level, so this pointer stays valid after the block.
        info = &fetched;
    }
    const auto* private_data =
        dynamic_cast<const VellumcrestDocumentPrivateData*>(info->private_data_object.get());
    return private_data != nullptr && private_data->Hidden;
}

// Rejects documents whose top folder is the user's backups folder, whatever its case, and hidden
// ones. A missing header skips only the folder test.
bool CDocInterface::IsListedDocument(const vellumcrest_object_info& info, std::int64_t id)
{
    const auto* header = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
    if (header != nullptr) {
        const std::vector<std::string> folders = header->GetPathFolders();
        if (!folders.empty() &&
            QString::fromStdString(folders.front()).compare(GetBackupsFolderName(), Qt::CaseInsensitive) == 0)
            return false;
    }
    return !GetPrivateDataHiddenFlag(&info, id);
}

std::int32_t CDocInterface::GetNumDocumentsInFilter() const
{
    const vc::shell::CHostTreeView* tree = FilterTree();
    if (tree == nullptr)
        return 0;
    return static_cast<std::int32_t>(tree->GetNumObjIDsInFilter(kTrulyUnreadDocumentsFilter));
}

// A selection takes precedence over the row count. An empty list reads "0 documents".
QString CDocInterface::GetStatusText() const
{
    const DocumentPaneView& view = View();
    const int selected = view.SelectedCount();
    if (selected > 0)
        return QString::asprintf("%d selected", selected);
    const int rows = view.RowCount();
    return rows == 1 ? QStringLiteral("1 document") : QString::asprintf("%d documents", rows);
}

void CDocInterface::UpdateStatusText() const
{
    // An inactive controller must not overwrite the status line that another area is using.
    if (active_)
        ports_.frame.SetStatusText(GetStatusText());
}

QString CDocInterface::GetBackupsFolderName() const
{
    return ports_.frame.GetUserName() + QStringLiteral("'s backups");
}

bool CDocInterface::IsOpenForEditing(std::int64_t id) const
{
    std::string work_file;
    return IsOpenForEditing(id, work_file);
}

// Open for editing means a work record that is marked locked; a record without that mark does not
// count. work_file is written only when the result is true.
bool CDocInterface::IsOpenForEditing(std::int64_t id, std::string& work_file) const
{
    // Callers need a state object first, which is why CanRemoveLocalCopy, for one, tests state_
    // itself.
    if (state_ == nullptr)
        VC_FATAL("CDocInterface::IsOpenForEditing");
    std::uint32_t version = 0;
    bool locked = false;
    std::string file_name;
    if (!state_->GetWorkInfo(id, version, locked, file_name) || !locked)
        return false;
    // A path that is not below a session folder stays as stored.
    state_->ExpandPath(file_name);
    work_file = file_name;
    return true;
}
