// The common run of the create wizard: settings proposed from the current
// folder and the user alone on the share list, a private copy of the folder
// tree the wizard may add to, the users and share groups as they are now,
// and the key signatures the user made while choosing users.
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/creation/create_wiz_run.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/ports/engine_port.h"

namespace {

constexpr std::int32_t kWizardClosedBySession = -2;
constexpr std::int32_t kWizardFinished = kIdWizFinish;
constexpr std::int32_t kSetUserKeySignatures = 5;
constexpr std::int32_t kEveryRight = 4095;

} // namespace

// Asked again after each box or wizard, because the session can change while one is open.
bool CDocInterface::IsCreateSessionUsable() const
{
    return IsOnlineStrict() || IsOfflineStrict();
}

// Wizard edits reach the caller through run, which info points into. False means no create may
// follow, though run.settings may already hold the proposals. True can leave a key signature
// action queued but not started, so the caller has to post the pump, directly or through
// EndCreateAfterBox.
bool CDocInterface::RunCreateWizard(CreateWizRun& run)
{
    if (IsLockedOut())
        return false;
    CreateWizInfo info;
    // Declared outside the block below because info borrows raw pointers to both lists until the
    // wizard returns.
    std::unique_ptr<vellumcrest_user_info> users;
    std::unique_ptr<vellumcrest_share_groups> share_groups;
    CFolderTree folder_tree;
    {
        const WaitCursor wait(ports_.waits);
        info.mode = run.mode;
        info.title = run.title;
        info.template_key = run.template_key;
        info.settings = &run.settings;
        info.files = &run.files;
        info.directory = run.directory;
        info.parent = ports_.dialog_parent;
        // Names and structure only: the wizard may add folders to its copy.
        if (ports_.folder_tree) {
            if (const CFolderTree* live = ports_.folder_tree(); live != nullptr)
                folder_tree.CopyFrom(*live);
        }
        info.folder_tree = &folder_tree;

        QStringList folders;
        // The path given is that of a file, not a folder: ImportDirectory appends "/x.x" to its
        // root for this call.
        GetDefaultPathFolders(run.default_folders_path, folders);
        // Goes last, so it becomes the innermost folder: defaults A, B with extra C propose A, B,
        // C.
        if (!run.extra_default_folder.isEmpty())
            folders.append(run.extra_default_folder);
        run.settings.folders.clear();
        for (const QString& folder : folders)
            run.settings.folders.push_back(folder.toStdString());
        run.settings.share_list = vellumcrest_object_share_list();
        run.settings.share_list.set_share(GetCurrentUserName().toStdString(), kEveryRight);

        if (!ports_.engine.get_local_users_info(users) || users == nullptr ||
            !ports_.engine.get_local_share_groups(share_groups) || share_groups == nullptr)
            return false;
        // Read from the same list the wizard is shown, so the stamp matches the users chosen from.
        run.settings.users_stamp = users->get_newest_user_timestamp();
        info.users = users.get();
        info.share_groups = share_groups.get();
    }

    const int result = ports_.dialogs.CreateWizard(info);
    if (result == kWizardClosedBySession)
        return false;
    // From here info.users and info.share_groups dangle; only info.recursive and
    // info.key_signatures may still be read.
    users.reset();
    share_groups.reset();
    if (result != kWizardFinished || !IsCreateSessionUsable())
        return false;
    run.recursive = info.recursive;

    if (info.key_signatures != nullptr && !info.key_signatures->empty()) {
        auto action = std::make_unique<Action>();
        action->type = kSetUserKeySignatures;
        // The import callers give their batch the same owner, so their OwnerFailed call names this
        // action's owner too.
        action->owner_id = run.key_signature_owner;
        action->key_signatures = std::move(*info.key_signatures);
        action->start_text = QStringLiteral("Updating key signatures...");
        action->completion_text = QStringLiteral("Key signatures updated");
        run.key_signatures_queued = ports_.central.Pump().EnqueueAction(std::move(action), true);
    }
    return true;
}

// For ends without a started batch: signatures queued by the wizard would otherwise wait for
// someone else to post the pump.
void CDocInterface::EndCreateAfterBox(const CreateWizRun& run)
{
    // The session may have ended while the box was open.
    if (run.key_signatures_queued && IsSessionUp())
        ports_.central.Pump().PostPumpActions();
}
