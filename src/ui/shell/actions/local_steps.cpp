// The local steps of types 31 to 62: run at once on the user-interface
// thread, through the frame and area ports, then the record is destroyed.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/actions/action_types.h"

#include <utility>

namespace vc::shell {
namespace {

const char* const kPumpActions = "CCentralInterface::PumpActionsMessageHandler";

} // namespace

// Owns the record until the step returns, so the references taken into it stay valid during the
// call, except in the disconnect case, which lends the record to the in-flight slot. Some steps
// receive version_flag by reference and may change it; apart from what the step itself does with
// it, that change ends with the record.
void ActionPump::RunLocalStep(std::unique_ptr<Action> action)
{
    // This has to come before the switch, because first_id calls front() on the id list without
    // looking whether it is empty.
    if (!HasRequiredPayload(*action))
        FatalError(kCentralInterfaceFile, kPumpActions, __LINE__);

    // Bound to the record and not to the pointer, so it still works after the pointer has been
    // moved, for as long as the record itself lives.
    Action& a = *action;
    DocumentSteps& documents = ports_.document_steps;
    MessagesArea& messages = ports_.messages;
    const auto first_id = [&a] { return a.object_ids.front(); };
    // Falls back to 0 when the record names no version, which the export step takes as the current
    // version.
    const auto first_version = [&a] { return a.version_numbers.empty() ? 0 : a.version_numbers.front(); };

    switch (a.type) {
    case kDisconnectWithWarnings: {
        // The record holds the in-flight slot while the warnings are up, so
        // a pump re-entered from their dialog sends nothing.
        const std::uint32_t owner = a.owner_id;
        // Kept only to compare addresses afterwards. Once the dialog has run the record may be
        // gone, so neither this pointer nor a may be dereferenced then; the owner id is copied
        // beforehand for the same reason.
        Action* const running = action.get();
        // The slot must be empty at this point, since SetCurrentAction is fatal otherwise.
        queue_.SetCurrentAction(std::move(action));
        const bool disconnecting = ports_.frame.DisconnectWithWarnings(a.close_after);
        // The session may have ended meanwhile and emptied the slot.
        if (queue_.CurrentAction() == running)
            action = queue_.TakeCurrentAction();
        // Uses the copied owner id, as the record may no longer exist. If the slot no longer held
        // it, action is still null and there is nothing left to destroy here.
        if (!disconnecting)
            OwnerFailed(owner);
        break;
    }
    case kFinishDisconnect:
        ports_.frame.Disconnect(a.close_after);
        break;
    case kReopenUserManager:
        ports_.frame.DoUserManager(a);
        break;
    case 35:
        documents.ViewDocument(first_id(), a.view_argument_1, a.view_argument_2);
        break;
    case 36:
        documents.EditDocument(first_id(), a.view_argument_1, a.view_argument_2);
        break;
    case 37:
        // Only the call for a single document takes a version. Id 8 with version 3 and no folders
        // becomes ExportDocument(8, 3), and without a version ExportDocument(8, 0). A folder path,
        // a target folder or a second id leads to the list call, which has no version parameter.
        if (a.object_ids.size() == 1 && a.folder_path.isEmpty() && a.target_folder.isEmpty())
            documents.ExportDocument(first_id(), first_version());
        else
            documents.ExportDocuments(a.object_ids, a.folder_path, a.target_folder);
        break;
    case 38:
        documents.ArchiveDocuments(a.object_ids, first_version());
        break;
    case 39:
        ports_.documents.ImportFiles(a.file_paths);
        break;
    case 40:
        documents.WorkWithDocuments(a.object_ids, a.owner_id);
        break;
    case 41:
        documents.EditDocumentProperties(first_id(), 0, a.properties_text, a.properties_flag, a.version_flag);
        break;
    case 42:
        documents.EditDocumentVersions(first_id(), a.properties_flag, a.version_flag);
        break;
    case 43:
        documents.EditDocumentShareList(a.object_ids, a.sharing_argument, a.properties_flag,
                                        a.selection_flags);
        break;
    // Types 41, 45 and 46 share one operation and differ in the mode. The modes do not follow the
    // type order: 45 is notes with mode 2, 46 is tasks with mode 1.
    case 45:
        documents.EditDocumentProperties(first_id(), 2, a.properties_text, a.properties_flag, a.version_flag);
        break;
    case 46:
        documents.EditDocumentProperties(first_id(), 1, a.properties_text, a.properties_flag, a.version_flag);
        break;
    case 47:
        documents.MoveDocuments(a.object_ids, a.selection_flags, a.folder_path, a.second_folder_path);
        break;
    case 48:
        documents.CopyDocuments(a.object_ids, a.folder_path, a.target_folder);
        break;
    case 49:
        ports_.documents.CreateWelcomeDocument();
        break;
    case 50:
        documents.CompareChanges(first_id());
        break;
    case 51:
        ports_.documents.EmailDocuments(a.object_ids);
        break;
    case 52:
        ports_.documents.CopyNextFile(a.copy_job_id, false);
        break;
    case 53:
        messages.NewMessageTo(a.user_names);
        break;
    case 54:
        messages.ViewMessage(first_id());
        break;
    case 56:
        messages.ForwardMessage(first_id());
        break;
    case 58:
        ShowMessage(QStringLiteral("CMsgInterface::ShowAttachments - Not yet."), PromptIcon::Information);
        break;
    case 59:
        messages.SendWelcomeMessage();
        break;
    case 60:
        messages.SendKeyRecoveryCompletionMessage();
        break;
    case 61:
        messages.SendKeyRecoveryNotifications(a.step_flag, a.account_name, a.recovery_passphrase);
        break;
    // The two chat arguments go on as separate values here, unlike in the chat request of type 23,
    // which joins them into one number.
    case 62:
        messages.SendAccountRecoveryDisclosureCompleteMessage(
            a.account_name, a.user_names, a.second_user_names, a.chat_arguments[0], a.chat_arguments[1]);
        break;
    // A request type from 0 to 30 whose payload is complete gets past the check at the top and
    // ends here too.
    default: // 33, 44, 55 and 57 are never queued
        FatalError(kCentralInterfaceFile, kPumpActions, __LINE__);
    }
}

} // namespace vc::shell
