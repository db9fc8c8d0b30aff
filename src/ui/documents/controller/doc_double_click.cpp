// What a double click on a document row runs, and the clicks on a row's
// notes, tasks and share-list icons: the user's double-click choice decides
// between editing and viewing (or read-only and changeable), asking each
// time when the user wants that.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/prompts/document_command_query.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/ports/main_frame_port.h"

namespace {

// Lies outside the command codes 15 to 61, so it cannot be mistaken for a command.
constexpr int kNoCommand = -1;
constexpr std::uint32_t kEditByDefault = 0;
constexpr std::uint32_t kViewByDefault = 1;
constexpr std::uint32_t kAskEachTime = 2;
constexpr int kTasksMode = 1;
constexpr int kNotesMode = 2;

const char* const kBeingDownloaded = "The selected document is currently being downloaded, so this command "
                                     "is not available.\nPlease wait until the download is complete and try "
                                     "again.";

// The prompt enables its buttons by what the controller allows now.
class ControllerCommandQuery final : public DocumentCommandQuery
{
public:
    explicit ControllerCommandQuery(const CDocInterface& doc) : doc_(doc) {}
    bool IsCommandEnabledForDocument(std::int64_t object_id, int command_code) override
    {
        return doc_.IsCommandEnabledForDocument(object_id, command_code);
    }

private:
    // The query borrows the controller and must not outlive it; both places that create one keep
    // it on the stack around the prompt.
    const CDocInterface& doc_;
};

} // namespace

int CDocInterface::GetDefaultCommand(bool ask)
{
    // Offline, a running transaction rules out a default command; online, it is not considered
    // here.
    const bool can_run = IsOnlineStrict() || (IsOfflineStrict() && !ports_.frame.IsTransactionRunning());
    if (!can_run || !HasStateObject() || View().SelectedCount() == 0)
        return kNoCommand;
    const std::int64_t id = View().GetSelectedRowUserData();
    vellumcrest_object_info info;
    if (!FetchObjectInfo(info, true, id,
                         vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary))
        return kNoCommand;
    const bool editable = CanEdit(info, true);
    // Needs both conditions: a local lock on a document that CanEdit refuses does not count.
    const bool checked_out_here = editable && info.get_is_locked_locally();

    std::uint32_t choice = ports_.central.GetUserOptions().Items().document_double_click;
    if (choice == kAskEachTime) {
        // A caller that passes false never causes a prompt; with the ask-each-time choice it gets
        // no command.
        if (!ask)
            return kNoCommand;
        ControllerCommandQuery query(*this);
        const int answer = ports_.dialogs.DoubleClick(ports_.central, query, id, ports_.dialog_parent);
        if (answer != kDoubleClickEditResult && answer != kDoubleClickViewResult)
            return kNoCommand;
        // The answer goes through the same switch as a stored choice, so the prompt's edit and
        // view results must have the values of kEditByDefault and kViewByDefault.
        choice = static_cast<std::uint32_t>(answer);
    }
    switch (choice) {
    case kEditByDefault:
        // Editing falls back to viewing when the document cannot be edited, so a double click
        // still opens something.
        return editable ? kEditCommandCode : kViewCommandCode;
    case kViewByDefault:
        // Viewing gives way to editing for a document already checked out here; one that is
        // editable but not locked locally is still viewed.
        return checked_out_here ? kEditCommandCode : kViewCommandCode;
    default:
        // A choice this program does not know came with the stored options.
        LogMessageFormat("CDocInterface::GetDefaultCommand: unknown double-click choice %u", choice);
        return kNoCommand;
    }
}

void CDocInterface::OnDocumentDoubleClick()
{
    if (!HasStateObject() || View().SelectedCount() == 0)
        return;
    // Read before GetDefaultCommand can prompt, so the command runs on this document even if the
    // selection changes meanwhile.
    const std::int64_t id = View().GetSelectedRowUserData();
    // Tested ahead of the default command, so the user is not asked to choose between editing and
    // viewing a document that is still downloading.
    if (GetStateObject().IsInDownloadIterator(id, true)) {
        Ask(QString::fromLatin1(kBeingDownloaded), PromptIcon::Information, PromptButtons::Ok);
        return;
    }
    switch (GetDefaultCommand(true)) {
    case kEditCommandCode:
        EditDocument(id, false, false);
        break;
    case kViewCommandCode:
        ViewDocument(id, false, false);
        break;
    default:
        break;
    }
}

bool CDocInterface::DecideIconClickReadOnly(std::int64_t id, bool& read_only)
{
    // False means that the click does nothing, and read_only is then left as the caller set it. It
    // is written only on the paths that return true.
    std::uint32_t choice = ports_.central.GetUserOptions().Items().document_double_click;
    if (choice == kAskEachTime) {
        ControllerCommandQuery query(*this);
        const int answer = ports_.dialogs.DoubleClick(ports_.central, query, id, ports_.dialog_parent);
        if (answer != kDoubleClickEditResult && answer != kDoubleClickViewResult)
            return false;
        choice = static_cast<std::uint32_t>(answer);
    }
    // Determined after the prompt has closed, so that it reflects the state at the time the
    // properties or share list are opened.
    const bool online = CanStartTransaction(false);
    switch (choice) {
    case kEditByDefault:
        // The edit choice looks at the connection alone and not at the lock: changeable when a
        // transaction can start, read-only otherwise.
        read_only = !online;
        return true;
    case kViewByDefault: {
        vellumcrest_object_info info;
        if (!FetchObjectInfo(info, true, id, vellumcrest_object_info::kLock))
            return false;
        // The view choice is stricter: online without a local lock gives read-only, and so does a
        // local lock while no transaction can start.
        read_only = !(online && info.get_is_locked_locally());
        return true;
    }
    default:
        LogMessageFormat("CDocInterface: unknown double-click choice %u", choice);
        return false;
    }
}

void CDocInterface::DocumentClickNotes()
{
    if (!HasStateObject() || View().SelectedCount() == 0)
        return;
    const std::int64_t id = View().GetSelectedRowUserData();
    // Starts as read-only, the restrictive value, and is used only after DecideIconClickReadOnly
    // has returned true.
    bool read_only = true;
    if (DecideIconClickReadOnly(id, read_only))
        EditDocumentProperties(id, kNotesMode, nullptr, read_only, nullptr);
}

void CDocInterface::DocumentClickTasks()
{
    if (!HasStateObject() || View().SelectedCount() == 0)
        return;
    const std::int64_t id = View().GetSelectedRowUserData();
    bool read_only = true;
    if (DecideIconClickReadOnly(id, read_only))
        EditDocumentProperties(id, kTasksMode, nullptr, read_only, nullptr);
}

void CDocInterface::DocumentClickSharelist()
{
    if (!HasStateObject() || View().SelectedCount() == 0)
        return;
    const std::int64_t id = View().GetSelectedRowUserData();
    bool read_only = true;
    // The share list takes a list of documents; a click on the icon passes the selected row's
    // document alone.
    if (DecideIconClickReadOnly(id, read_only))
        EditDocumentShareList({id}, 0, read_only, nullptr);
}
