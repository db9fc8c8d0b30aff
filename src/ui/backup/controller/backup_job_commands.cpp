// The backup controller's job commands: a new job through the wizard and
// its creation request, an edited job's metadata update, and the deletion
// of the selected jobs that are not running.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/backup/controller/backup_interface.h"
#include "ui/backup/dialogs/backup_dialog_requests.h"
#include "ui/backup/dialogs/backup_job_wiz_dlg.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_metadata.h"
#include "ui/components/ports/prompter.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/port_results.h"

namespace vc::backup {

namespace {

constexpr std::int32_t kModifyMetadata = 12;
constexpr std::int32_t kDelete = 14;

// Gives "s" from 2 upwards: 1 reads "1 backup job", 3 reads "3 backup jobs". A count of 0 would
// read as singular, but DeleteJobs returns before it builds a text for an empty list.
const char* Plural(std::size_t count)
{
    return count > 1 ? "s" : "";
}

// Clears the job in edit however the wizard ends.
class JobInEditScope
{
public:
    // Holds a reference to the controller's field, so the controller must outlive the scope.
    JobInEditScope(std::int64_t& job_in_edit, std::int64_t id) : job_in_edit_(job_in_edit)
    {
        job_in_edit_ = id;
    }
    // Resets to 0, not to the earlier value, so scopes must not be nested: the inner one's end
    // would clear the outer one's job.
    ~JobInEditScope() { job_in_edit_ = 0; }
    // A copy would clear the field at its own end, while the wizard is still open.
    JobInEditScope(const JobInEditScope&) = delete;
    JobInEditScope& operator=(const JobInEditScope&) = delete;

private:
    std::int64_t& job_in_edit_;
};

} // namespace

// Fills in what both uses of the wizard share; the caller sets new_job, job and metadata
// beforehand. The request only borrows these objects, so they must live until the wizard returns.
int CBackupInterface::RunWizard(BackupJobWizardRequest& request)
{
    request.job_names = JobNames();
    request.parent = ports_.dialog_parent;
    request.prompter = &ports_.prompter;
    if (ports_.dialogs.job_wizard)
        return ports_.dialogs.job_wizard(request);
    CBackupJobWizDlg wizard(request);
    return wizard.DoModal();
}

void CBackupInterface::OnCreateJob()
{
    // Both objects stay owned here while the wizard works on them through the request's plain
    // pointers. If it ends with anything but Finish, they are destroyed on return and nothing has
    // been queued.
    auto job = std::make_unique<VellumcrestBackupJob>();
    auto metadata = std::make_unique<VellumcrestBackupJobMetadata>();
    BackupJobWizardRequest request;
    request.new_job = true;
    request.job = job.get();
    request.metadata = metadata.get();
    if (RunWizard(request) != vc::shell::kResultFinish)
        return;

    std::unique_ptr<vellumcrest_user_info> users;
    // The entry must carry the newest user timestamp, so without a users snapshot no request can
    // be built. A call that succeeds but leaves the pointer null counts as a failure too.
    if (!ports_.engine.get_local_users_info(users) || users == nullptr) {
        LogMessage("CBackupInterface::OnCreateJob: no users snapshot; the job is not created");
        return;
    }
    CreateObjectEntry entry;
    entry.fields.user_directory_timestamp = users->get_newest_user_timestamp();
    entry.fields.object_kind = kJobKind;
    entry.fields.skip_unique_id_check = false;
    entry.fields.lock_after_creation = true;
    // Jobs carry no unique id: a null one, which the office never checks for
    // duplicates, where an empty one is malformed.
    entry.fields.unique_id.reset();
    entry.fields.share_list.set_full_share(ports_.central.GetCurrentUserName().toStdString());
    entry.fields.first_version_value = 1;
    // Moved only after the wizard has finished. From here the entry owns both objects, and job and
    // metadata are null.
    entry.header = std::move(job);
    entry.metadata = std::move(metadata);
    std::vector<CreateObjectEntry> entries;
    entries.push_back(std::move(entry));

    vc::shell::ActionPump& pump = ports_.central.Pump();
    auto action = std::make_unique<Action>();
    // Exactly one entry goes into the action, which is what ServerResponseCreateSuccess insists on
    // when the answer comes back.
    action->SetCreateObjects(pump.NewOwnerID(), kJobKind, std::move(entries), false);
    action->start_text = QStringLiteral("Creating backup job...");
    action->completion_text = QStringLiteral("Backup job created");
    // The action is given away by this call, so after a refusal there is nothing to retry, and the
    // pump is not posted.
    if (!pump.EnqueueAction(std::move(action), true)) {
        LogMessage("CBackupInterface::OnCreateJob: the queue refused the creation");
        return;
    }
    pump.PostPumpActions();
}

void CBackupInterface::EditJob(std::int64_t id)
{
    vellumcrest_object_info info;
    // The id is tested before the fetch because a failed FetchJob drops the job from every filter.
    // Lock state, header and metadata are fetched together: the first decides whether editing is
    // allowed, the other two are what the wizard edits.
    if (id == 0 || !FetchJob(id,
                             vellumcrest_object_info::kLock | vellumcrest_object_info::kHeaderObject |
                                 vellumcrest_object_info::kMetadataObject,
                             info))
        return;
    const bool local = info.is_locked_locally;
    const bool running = IsRunning(id);
    // Tested again here, since the id comes from the caller and the job may have started since the
    // command was enabled. A job that is both not local and running gets the first message; being
    // offline ends the edit without one. IsOnline is stricter than the usable session that enables
    // the command.
    if (!local || running || !IsOnline()) {
        if (!local)
            ShowMessage(QStringLiteral("You can only edit local backup jobs."), PromptIcon::Information);
        else if (running)
            ShowMessage(QStringLiteral("You can't edit backup jobs that are currently running."),
                        PromptIcon::Information);
        return;
    }
    // Both pointers lead into info, which goes on owning the objects. The wizard edits them in
    // place, so info must stay alive and unchanged until QueueJobUpdate takes it over.
    auto* job = dynamic_cast<VellumcrestBackupJob*>(info.header_object.get());
    auto* metadata = dynamic_cast<VellumcrestBackupJobMetadata*>(info.metadata_object.get());
    if (job == nullptr || metadata == nullptr) {
        LogMessageFormat("CBackupInterface::EditJob: the metadata of job %lld does not read",
                         static_cast<long long>(id));
        return;
    }
    BackupJobWizardRequest request;
    request.new_job = false;
    request.job = job;
    request.metadata = metadata;
    int result = 0;
    {
        // The inner block ends the scope as soon as the wizard closes, so GetJobInEdit names the
        // job only while the dialog is open and is 0 again before the update is queued.
        const JobInEditScope in_edit(job_in_edit_, id);
        result = RunWizard(request);
    }
    if (result != vc::shell::kResultFinish)
        return;

    QueueJobUpdate(id, info, "Updating backup job...");
}

void CBackupInterface::OnDeleteJobs()
{
    DeleteJobs(SelectedIds());
}

void CBackupInterface::DeleteJobs(const Ids& ids)
{
    if (ids.empty())
        return;
    // The count covers the whole selection, running jobs included. With three selected and one
    // running, this box says 3, the next asks about going on without the running one, and the
    // request then deletes 2.
    if (!AskYes(QString::asprintf("Are you sure you want to delete the currently selected %d backup job%s?",
                                  static_cast<int>(ids.size()), Plural(ids.size()))))
        return;
    Ids deleted;
    bool asked = false;
    for (const std::int64_t id : ids) {
        // Running is tested after the first box has closed, so a run that began while it was open
        // is still noticed.
        if (!IsRunning(id)) {
            deleted.push_back(id);
            continue;
        }
        // The question is put once, at the first running job, however many follow. Declining it
        // cancels the whole deletion, including the idle jobs already collected.
        if (!asked) {
            asked = true;
            if (!AskYes(QStringLiteral("One or more of the selected backup jobs are currently running and so "
                                       "cannot be deleted.\nDo you wish to continue without these jobs?")))
                return;
        }
    }
    // When every selected job is running, agreeing to continue leaves nothing to delete, and no
    // empty request is queued.
    if (deleted.empty())
        return;
    auto action = std::make_unique<Action>();
    action->type = kDelete;
    action->owner_id = 0;
    action->object_kind = kJobKind;
    // Copied, not moved, because the texts below still read the size of deleted.
    action->object_ids = deleted;
    action->start_text = QString::asprintf("Deleting %d backup job%s...", static_cast<int>(deleted.size()),
                                           Plural(deleted.size()));
    action->completion_text = QString::asprintf("Backup job%s deleted", Plural(deleted.size()));
    vc::shell::ActionPump& pump = ports_.central.Pump();
    if (!pump.EnqueueAction(std::move(action), true)) {
        LogMessage("CBackupInterface::DeleteJobs: the queue refused the deletion");
        return;
    }
    pump.PostPumpActions();
}

} // namespace vc::backup
