// What follows a request's final answer: a success by the record's type, a
// failure, and a document that already exists. The payload is server data:
// a success whose payload lacks what the type needs (the created ids of
// every file, the user manager's log object, an opened chat's id, the
// recovery material) is handled as a failed request.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/central/dispatch_rules.h"

#include <algorithm>

namespace vc::shell {

namespace {

// Holds the same text as kResponseHelper in response_dispatch.cpp, so log lines and fatal reports
// carry one name whichever of the two files raised them.
const char* const kOutcomesResponseHelper = "CCentralInterface::ServerRequestResponseHelper";

const QString kDuplicateCopyText = QStringLiteral("Duplicate copy document found, skipping");
// %1 takes either kDeletedDuplicateNote or an empty string. The note ends in its own blank line,
// so "Please choose" starts a new paragraph in both cases.
const QString kDuplicateDocumentText = QStringLiteral(
    "You attempted to create a document with the same name and folders as an existing document.\n\n%1"
    "Please choose a different name or folder for the document and try again.");
const QString kDeletedDuplicateNote =
    QStringLiteral("(Note that the existing document is marked as deleted and can be found in your Deleted "
                   "Documents filter.)\n\n");

constexpr std::uint32_t kMessagesInboxFilter = 201;

// Why a success is handled as a failure; empty when the payload serves.
QString MissingFromSuccess(const Action& record, const vellumcrest_client_request_data* data)
{
    // The types listed here are those whose handlers in RequestSucceeded use the payload without
    // testing it for null. A new handler that dereferences data needs its own case here. The types
    // under default pass even with no payload, so their handlers must test data themselves.
    switch (record.type) {
    case kManageUsers:
        // Exactly one id is required because ManageUsersSucceeded reads front() without looking at
        // the size.
        if (data == nullptr || data->object_ids.size() != 1)
            return QStringLiteral("the answer names no single log object");
        return {};
    case kCreateObjects: {
        if (data == nullptr)
            return QStringLiteral("the answer carries no created ids");
        // Documents made from files name one file per document; a creation
        // without content names none.
        const std::size_t created = data->object_ids.size();
        // Each creation parameter set must have got one id, and for documents made from files each
        // path too. With three parameter sets and three paths, three ids pass, while two give "2
        // created ids for 3 new objects".
        if (created != record.create_parameters.size() ||
            (record.object_kind == kDocumentKind && !record.file_paths.isEmpty() &&
             created != static_cast<std::size_t>(record.file_paths.size())))
            return QStringLiteral("%1 created ids for %2 new objects")
                .arg(created)
                .arg(record.create_parameters.size());
        return {};
    }
    case 23:
        // An id of zero counts as missing, just like an absent payload.
        if (data == nullptr || data->object_id == 0)
            return QStringLiteral("the answer carries no chat id");
        return {};
    case 26:
    case 27:
    case 28:
        // RequestSucceeded moves this user into the record for the recovery step, so a payload
        // without one cannot be used.
        if (data == nullptr || data->user == nullptr)
            return QStringLiteral("the answer carries no recovery material");
        return {};
    default:
        return {};
    }
}

} // namespace

// Ends a request that failed, or a success whose payload was unusable: logs the reason, tells the
// user, lets the view concerned undo its pending state, then fails the owner. The record is
// consumed, so callers must not touch it afterwards. ReasonFor::Log keeps the reason out of the
// message box, where only the action's name appears; an empty reason is neither logged nor shown.
void CentralInterface::RequestFailed(std::unique_ptr<Action>& record, const QString& reason, ReasonFor reader)
{
    Action& failed = *record;
    const QString name = QString::fromLatin1(ActionTypeToName(failed.type));
    if (!reason.isEmpty())
        LogMessageFormat("%s: %s failed: %s", kOutcomesResponseHelper, name.toUtf8().constData(),
                         reason.toUtf8().constData());
    QString text = QStringLiteral("%1 failed.").arg(name);
    if (reader == ReasonFor::User && !reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    ShowMessageBox(text, PromptIcon::Error);
    // At most one view is told. An upload record without object ids reaches none of them, since
    // front() would have nothing to read. A missing source_cut counts as false.
    if (failed.object_kind == kDocumentKind && failed.type == kUploadVersion && !failed.object_ids.empty())
        ports_.documents.ServerResponseUploadAborted(failed.object_ids.front(),
                                                     failed.source_cut && failed.source_cut->load());
    else if (failed.object_kind == kDocumentKind && failed.type == kDownloadVersions)
        ports_.documents.ServerResponseDownloadAbort(failed);
    else if (failed.object_kind == kMessageKind && (failed.type == kCreateObjects || failed.area_value >= 0))
        // Any failed action of a message window (its key signatures too):
        // the window returns to editing before the owner's others go.
        ports_.messages.OnCreateMessageFailed(failed);
    pump_.OwnerFailed(failed.owner_id);
    // The reference named failed points into the record, so the record is released only after its
    // last use above.
    record.reset();
}

// Tells the user that the document exists already. The record is only read here and stays with the
// caller, which frees it when the answer has been handled.
void CentralInterface::ShowDuplicateDocument(const Action& record,
                                             const vellumcrest_client_request_data* data)
{
    RequireObjectKind(record, kDocumentsOnly);
    // A copy job gets a status line instead of a message box, so a run that meets many duplicates
    // is not stopped at each one.
    if (record.copy_job_id != 0) {
        ports_.frame.ShowStatusMessage(kDuplicateCopyText, {});
        return;
    }
    // One hidden document among the colliding ids is enough for the note: with ids 7 and 9 and
    // only 9 hidden, it is shown. Without a payload the note is left out.
    bool existing_is_deleted = false;
    if (data != nullptr)
        existing_is_deleted =
            std::any_of(data->colliding_ids.begin(), data->colliding_ids.end(),
                        [this](std::int64_t id) { return ports_.documents.GetPrivateDataHiddenFlag(id); });
    ShowMessageBox(kDuplicateDocumentText.arg(existing_is_deleted ? kDeletedDuplicateNote : QString()),
                   PromptIcon::Warning);
}

// Routes a success by the record's type to the views that show its result. The payload check comes
// first, and a success that fails it goes to RequestFailed instead, with the reason only in the
// log. Otherwise the record stays owned by the caller, and the handlers work on it through a
// reference.
void CentralInterface::RequestSucceeded(std::unique_ptr<Action>& record,
                                        vellumcrest_client_request_data* data)
{
    if (const QString missing = MissingFromSuccess(*record, data); !missing.isEmpty()) {
        RequestFailed(record, missing, ReasonFor::Log);
        return;
    }
    Action& done = *record;
    const Action::Ids& ids = done.object_ids;
    // A mark for deletion of a big selection answers for all of it: one walk.
    const auto redisplay = [this](const Action::Ids& changed) {
        if (!changed.empty())
            ports_.documents.DisplayDocuments(changed);
    };

    switch (done.type) {
    case 0:
    case 4:
    case 5:
    case 29:
        ports_.frame.RefreshUserData();
        ports_.users.RefreshList();
        return;
    case 15:
        // An unshared message is gone from the local database once answered,
        // and no removal notice comes back to the user who unshared it: it
        // leaves the filters here.
        if (done.object_kind == kMessageKind)
            ports_.messages.UpdateMessages(ids, false);
        return;
    case 1:
        // The office tells the others; one's own chat rows learn it here.
        ports_.chat.ServerNotificationUserStatus(GetCurrentUserName(), done.status_text);
        return;
    // Success needs no further step for these types; DispatchResponse has already shown any
    // completion text.
    case 7:
    case 20:
    case 22:
    case 25:
        return;
    case kModifyUserOptions:
        ports_.frame.RefreshUserData();
        ports_.panes.UpdateFilters();
        return;
    case 3:
    case 30:
        ports_.frame.RefreshUserData();
        return;
    case kManageUsers:
        ManageUsersSucceeded(done, *data);
        return;
    case kSetPrivateData:
        // The ids come from our own record, not from the server, so an empty list is a mismatch
        // and not a refused payload.
        if (ids.empty())
            MismatchedResponse(__LINE__);
        // kAllKinds lets each known kind through this check, but only documents and messages are
        // handled; another kind ends in the mismatch below.
        if (RequireObjectKind(done, kAllKinds) == kDocumentKind)
            redisplay(ids);
        else if (done.object_kind == kMessageKind)
            ports_.messages.UpdateMessages(ids, false);
        else
            MismatchedResponse(__LINE__);
        return;
    case kCreateObjects:
        CreateSucceeded(done, *data);
        return;
    case 10:
        if (RequireObjectKind(done, kNoMessages) == kDocumentKind)
            ports_.documents.ServerResponseObjectsLocked(ids, done.lock_flag);
        else
            ports_.backup.AddJobsToFilter(ids, false);
        return;
    case 11:
        RequireObjectKind(done, kDocumentsOnly);
        ports_.documents.ServerResponseObjectsUnlocked(done);
        return;
    case kModifyMetadata:
    case kModifySharelist:
    case kCreateVersion:
    case kModifyVersionMetadata:
    case 18:
        // The queue gets the new version's number under the owner's id before the kind is looked
        // at, so this happens for documents and backup jobs alike. Exactly one number must be in
        // the record, as front() is taken as the version created.
        if (done.type == kCreateVersion) {
            if (done.version_numbers.size() != 1)
                MismatchedResponse(__LINE__);
            pump_.Queue().SetCreatedVersionNumber(done.owner_id, SingleObjectId(done),
                                                  done.version_numbers.front());
        }
        if (RequireObjectKind(done, kNoMessages) == kDocumentKind) {
            // MissingFromSuccess does not check the payload for these types, so it may be null
            // here.
            if (data != nullptr)
                redisplay(data->further_ids);
            ports_.documents.ServerResponseObjectsModified(done);
        } else {
            ports_.backup.ServerResponseJobsChanged(done);
        }
        return;
    case 14:
        switch (RequireObjectKind(done, kAllKinds)) {
        case kDocumentKind:
            ports_.documents.ServerResponseObjectsDeleted(ids);
            return;
        case kMessageKind:
            ports_.messages.UpdateMessages(ids, false);
            return;
        default:
            ports_.backup.AddJobsToFilter(ids, false);
            return;
        }
    case 23:
        // The chat view receives the record and not the payload, so the new id has to be stored in
        // the record before the call.
        done.chat_id = data->object_id;
        ports_.chat.OnOpenChatResponse(done, data->trust_level);
        return;
    case 24:
        ports_.chat.OnChatMessageResponse(done);
        return;
    case 26:
    case 27:
    case 28:
        // Ownership of the user passes from the payload to the record, leaving data->user null.
        // The dispatcher reads only the timestamps from the payload after this.
        done.user = std::move(data->user);
        ports_.frame.ContinueAccountRecovery(done.type, done);
        return;
    default:
        // Transfers answer through their own events; nothing else is sent.
        MismatchedResponse(__LINE__);
    }
}

// Refreshes the user views, shows the log object the server created, then mails the newly created
// users if the record asks for it. The caller has already made sure that the payload holds exactly
// one object id.
void CentralInterface::ManageUsersSucceeded(Action& record, vellumcrest_client_request_data& data)
{
    ports_.frame.RefreshUserData();
    ports_.users.RefreshList();
    const std::int64_t log_id = data.object_ids.front();
    vellumcrest_object_info info;
    // If the object's info cannot be had, nothing is shown, but the mail step below still runs.
    if (ports_.engine.get_object_info(log_id, 0, info)) {
        switch (info.object_type) {
        case kDocumentKind:
            if (active_type_ != static_cast<std::int32_t>(AreaType::Documents))
                SetActiveType(AreaType::Documents, 0);
            ports_.documents.DisplayDocument(log_id);
            break;
        case kMessageKind:
            if (started_)
                SetActiveType(AreaType::Messages, kMessagesInboxFilter);
            ports_.messages.UpdateMessages({log_id}, true);
            break;
        default:
            (void)vc::refuse(kOutcomesResponseHelper, "the user manager's log object is of kind " +
                                                          std::to_string(info.object_type) + "; not shown");
            break;
        }
    }
    // Mode 0 means no mail. Mode 2 sends the temporary pass phrases along; any other value sends
    // the mail without them.
    if (record.new_user_email_mode == 0 || record.users.empty())
        return;
    const bool with_passphrases = record.new_user_email_mode == 2;
    // Pass phrases that will not be sent are dropped from the record at once.
    if (!with_passphrases)
        record.temporary_passphrases.clear();
    QStringList addresses;
    QStringList user_names;
    QStringList office_names;
    QStringList full_names;
    // The four lists run in parallel: the same index means the same user in each. A skipped user
    // must therefore add to none of them.
    for (const std::unique_ptr<vellumcrest_user>& user : record.users) {
        if (user == nullptr || user->management_state != vellumcrest_user::kCreated)
            continue;
        addresses.append(QString::fromStdString(user->get_email()));
        user_names.append(QString::fromStdString(user->get_username()));
        office_names.append(QString::fromStdString(user->get_officename()));
        full_names.append(QString::fromStdString(user->get_full_name()));
    }
    // The count is compared with the users actually created, not with all users in the record. Of
    // three users with one not newly created, two addresses remain, so two pass phrases are
    // required.
    if (with_passphrases && record.temporary_passphrases.size() != static_cast<std::size_t>(addresses.size()))
        FatalErrorWithText(kCentralInterfaceFile, kOutcomesResponseHelper, __LINE__,
                           "one temporary pass phrase per new user");
    if (SendNewUserEmail(addresses, user_names, office_names, full_names,
                         with_passphrases ? &record.temporary_passphrases : nullptr))
        ports_.frame.ShowStatusMessage(QStringLiteral("Email sent"), {});
}

// Hands the created ids to the queue and the record, informs the view for the object's kind, then
// queues the follow-ups. MissingFromSuccess has already matched the number of ids with the
// request.
void CentralInterface::CreateSucceeded(Action& record, vellumcrest_client_request_data& data)
{
    pump_.Queue().SetCreatedObjectIds(data.object_ids, record.owner_id);
    // The view handlers below get only the record, so it must carry the new ids before they are
    // called.
    record.object_ids = data.object_ids;
    switch (RequireObjectKind(record, kAllKinds)) {
    case kDocumentKind:
        if (!data.further_ids.empty())
            ports_.documents.DisplayDocuments(data.further_ids);
        ports_.documents.ServerResponseCreateSuccess(record);
        break;
    case kMessageKind:
        ports_.messages.OnCreateMessageSucceeded(record);
        break;
    default:
        ports_.backup.ServerResponseCreateSuccess(record);
        break;
    }
    // Queued at the tail, the follow-ups end up in reverse: A, B, C in the record are enqueued as
    // C, B, A. They are dropped if the session ended while a handler above was running.
    QueueFollowUps(record, true);
}

} // namespace vc::shell
