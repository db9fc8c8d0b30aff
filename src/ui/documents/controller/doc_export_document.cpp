// Export of one version of one document to a file the user names.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_path_names.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/main_frame_port.h"

namespace {

constexpr std::uint32_t kExportOneHeaderAndSummary =
    vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kVersionSummary;
constexpr std::int64_t kExportOneDocumentKind = 1;
constexpr int kExportOneWarning = 3;

const char* const kOlderVersionQuestion =
    "The newest version of this document is not downloaded and so that version cannot be exported.\n\n"
    "Do you wish to instead export the most recent version that you have downloaded?";
const char* const kNothingDownloaded = "You have no complete version of this document downloaded.\n"
                                       "Please connect in online mode, download, and try again.";
const char* const kOpenForEditing = "The document you have selected for exporting is currently on disk for "
                                    "editing.\nThis is not the version that will be exported.\n"
                                    "The last version committed to the server will be exported.\n\n"
                                    "Do you wish to continue?";
const char* const kUploading = "There is currently a new version of this document being uploaded to the "
                               "server that is not yet complete.\n"
                               "The version you will be exporting is the last complete version.\n\n"
                               "Do you wish to continue?";
const char* const kSaveTitle = "Export clear file to disk";
const char* const kExportOneWriteFailed =
    "Error: Unable to write document data to file for the following document:\n\n";

} // namespace

// Version 0 stands for the last complete version. The result is true only when further work was
// started, such as a download or the marking as read; a file on disk is reported through written.
// An offline export that succeeds therefore sets written to true and still returns false.
bool CDocInterface::ExportDocument(std::int64_t id, std::int32_t version, QWidget* parent, bool no_prompt,
                                   bool* written)
{
    if (IsLockedOut())
        return false;
    if (written != nullptr)
        *written = false;
    if (parent == nullptr)
        parent = ports_.dialog_parent;
    // Prompts over the caller's window, which may differ from the controller's own dialog parent.
    const auto ask = [this, parent](const char* text, PromptIcon icon, PromptButtons buttons) {
        return ports_.prompter.Prompt(parent, QString::fromLatin1(text), QStringLiteral("Vellumcrest"), icon,
                                      buttons);
    };
    // The session can end while a prompt is open, so a Yes counts only if the session is still up
    // afterwards. Without that test the export would go on with a closed session.
    const auto agreed = [this, &ask](const char* text) {
        return ask(text, PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes && IsSessionUp();
    };

    vellumcrest_object_info info;
    // The header is asked for together with the versions because the name and extension of the
    // proposed file come from the same info further down.
    if (!FetchObjectInfo(info, false, id, kExportOneHeaderAndSummary))
        return false;
    if (info.get_is_synchronizing() || info.get_is_uploading() || info.get_last_complete_version_id() == 0)
        return false;
    const std::uint32_t last_complete = info.get_last_complete_version_id();
    // The sign is tested before the cast, which would turn -1 into a large version. With 5 as the
    // last complete version, 6 and -1 are refused, 0 means 5, and 3 stays 3.
    if (version < 0 || static_cast<std::uint32_t>(version) > last_complete)
        return false;
    std::uint32_t chosen = version == 0 ? last_complete : static_cast<std::uint32_t>(version);
    // The questions about a newer copy on disk or in upload make sense only when the newest
    // version was asked for. A caller who named a version is not asked.
    bool ask_about_local_copies = version == 0;

    // The chosen version is not held here. With 5 complete and 3 synchronized, an online session
    // offers to download, and any other falls back to version 3 once the user agrees.
    if (chosen > info.get_last_synchronized_version_id()) {
        if (CanStartTransaction(true)) {
            // The download needs an answer from the user, so a call that must not prompt ends
            // here.
            if (no_prompt)
                return false;
            const int answer = ports_.dialogs.DownloadAndCommandPrompt(
                false, QStringLiteral("exported"), QStringLiteral("Export"), true, ports_.central,
                info.get_unsynchronized_versions_size(), ports_.dialog_parent);
            if (answer != kPromptOk && answer != kIdDownloadOnly)
                return false;
            // OK downloads and then exports; the other accepted answer downloads only and leaves
            // the follow-ups empty.
            const bool download_and_export = answer == kPromptOk;
            FollowUps follow_ups;
            if (download_and_export) {
                auto export_step = std::make_unique<Action>();
                export_step->type = WordsOf(ExportMode::Export).follow_up_type;
                export_step->object_kind = kExportOneDocumentKind;
                export_step->object_ids = {id};
                // Names the version settled now and not 0, which would mean whichever version is
                // the last complete one when the step runs.
                export_step->version_numbers = {static_cast<std::int32_t>(chosen)};
                follow_ups.push_back(std::move(export_step));
            }
            // The export ends here for now: the result is whether the download was taken on, and
            // written stays false.
            return ConfirmDownloadContent({id}, false, true, download_and_export, follow_ups);
        }
        const std::uint32_t downloaded = info.get_last_synchronized_version_id();
        // With 0 synchronized there is no older version to fall back on.
        if (downloaded == 0) {
            ask(kNothingDownloaded, PromptIcon::Information, PromptButtons::Ok);
            return false;
        }
        if (!agreed(kOlderVersionQuestion))
            return false;
        chosen = downloaded;
        // The user has just agreed to an older version, so the questions below would only repeat
        // that the newest one is not exported.
        ask_about_local_copies = false;
    }

    if (ask_about_local_copies) {
        if (IsOpenForEditing(id) && !agreed(kOpenForEditing))
            return false;
        if (info.get_has_incomplete_version() && !agreed(kUploading))
            return false;
    }

    // The session is tested again after the warning, for the same reason as after the questions.
    ports_.central.DoWarning(kExportOneWarning, parent);
    if (!IsSessionUp())
        return false;

    const auto* document = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
    if (document == nullptr)
        return false;
    const QString name = QString::fromStdString(document->GetDocumentName());
    const QString extension = QString::fromStdString(document->GetExtension());
    QStringList extensions;
    if (!extension.isEmpty())
        extensions.append(extension);
    // The document's own extension comes first, and the star at the end allows any other.
    extensions.append(QStringLiteral("*"));
    // Another user's name only proposes a file name; the user picks the place.
    QString path = vc::IsSafePathName(name.toStdString()) ? name : FileNameSafeText(name);
    // The path goes in as the proposal and comes back as the user's choice, so an empty one is
    // refused after the dialog.
    if (ports_.dialogs.SavePath(path, QString::fromLatin1(kSaveTitle), extensions, parent) != kPromptOk ||
        !IsSessionUp() || path.isEmpty())
        return false;

    vc::shell::MainFramePort& frame = ports_.frame;
    bool aborted = false;
    bool needs_download = false;
    bool done = false;
    {
        const WaitCursor wait(ports_.waits);
        frame.ShowStatusMessage(QStringLiteral("Exporting document..."), {});
        done = WriteVersionsToDisk(nullptr, id, chosen, path, false, false, aborted, needs_download, parent);
    }
    if (done) {
        frame.ShowStatusMessage(QStringLiteral("Export complete"), {});
        if (written != nullptr)
            *written = true;
        // Read marks and receipts need the office, so an offline export ends here with its file
        // written. A call without prompts skips them as well.
        if (!CanStartTransaction(true) || no_prompt)
            return false;
        // The two results are kept apart so that both calls are made. Joined directly by ||, a
        // successful marking would skip the receipts.
        const bool marked = MarkAsRead({id}, kReadContent, 0);
        const bool receipts = SendReceipts({id}, {chosen}, true, parent, 0);
        return marked || receipts;
    }
    // No message after a failed write if the session has gone in the meantime.
    if (!IsSessionUp())
        return false;
    if (aborted) {
        frame.ShowStatusMessage(QStringLiteral("Export aborted"), {});
    } else if (needs_download) {
        // The version was checked against the synchronized ones or lowered to them above, so a
        // missing download at this point contradicts that check and is no matter for the user.
        VC_FATAL_TEXT("CDocInterface::ExportDocument", "WriteDocumentToDisk returned bNeedSynch true");
    } else {
        LogMessage("CDocInterface::ExportDocument - WriteDocumentToDisk returned false");
        ports_.prompter.Prompt(parent,
                               QString::fromLatin1(kExportOneWriteFailed) + name +
                                   QStringLiteral("\n\nExport will not continue."),
                               QStringLiteral("Vellumcrest"), PromptIcon::None, PromptButtons::Ok);
        frame.ShowStatusMessage(QStringLiteral("Export failed"), {});
    }
    return false;
}
