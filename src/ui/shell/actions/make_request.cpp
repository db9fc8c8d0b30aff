// Sending one request record: the refusal while no session can take it, the
// busy state, the stored-timestamp checks and the engine request of each
// type 0 to 30.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/actions/action_types.h"

#include <string>
#include <utility>

namespace vc::shell {
namespace {

const char* const kMakeRequest = "CCentralInterface::MakeRequest";

// Converts each text to UTF-8 and keeps order and duplicates.
std::vector<std::string> ToStdStrings(const QStringList& texts)
{
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts)
        result.push_back(text.toStdString());
    return result;
}

// Transfers and the creation of documents show their own progress; every
// other request keeps the window busy until its answer.
bool NeedsBusyState(const Action& action)
{
    // Tested first, so the flag overrides the exceptions below: even an upload then keeps the
    // window busy.
    if (action.force_busy)
        return true;
    if (action.type == kUploadVersion || action.type == kDownloadVersions)
        return false;
    // Both the kind and the type must match for the exception. Creating an object of kind 1 leaves
    // the window free, creating one of kind 2 makes it busy, and so does a metadata change of kind
    // 1.
    return !(action.object_kind == 1 && (action.type == kCreateObjects || action.type == kCreateVersion));
}

} // namespace

// The result tells who owns the record afterwards. On true it has moved into the in-flight slot
// and the caller's pointer is null; on false the caller still holds it. The in-flight slot must be
// empty on entry, because an accepted request is put there and a second record is fatal. The store
// writers are walked over a copy of their list, so a change to store_writers_ during a write does
// not disturb the loop.
bool ActionPump::MakeRequest(std::unique_ptr<Action>& action)
{
    EnginePort& engine = ports_.engine;
    // A refusal here comes before any change: the busy state is not begun and the owner's other
    // queued records stay, whereas a failed send further down drops them.
    if (shutting_down_ || ports_.frame.GetSessionState() != FrameSessionState::Online ||
        !engine.is_session_ready() || !engine.is_online()) {
        ShowMessage(QStringLiteral("Unable to send request to server at this time."), PromptIcon::Warning);
        return false;
    }
    // The payload check alone would not catch a local step, since it accepts types up to 62: type
    // 35 with one id passes it.
    if (!IsRequestActionType(action->type))
        FatalErrorWithText(kCentralInterfaceFile, kMakeRequest, __LINE__, "illegal action type");
    if (!HasRequiredPayload(*action))
        FatalError(kCentralInterfaceFile, kMakeRequest, __LINE__);

    // A request may resume a walk whose last advance is still owed to disk.
    for (PendingStoreWriter* writer : std::vector<PendingStoreWriter*>(store_writers_))
        writer->WritePendingStore();

    // Begun before the send. After an accepted request this method leaves it on; only the failure
    // path below ends it.
    if (NeedsBusyState(*action))
        ports_.frame.BeginTransaction(QStringLiteral("Transaction in progress..."));

    if (SendRequest(*action)) {
        // The texts are read before the record is moved into the slot, because action is null
        // after that.
        if (!action->start_text.isEmpty())
            ports_.frame.ShowStatusMessage(action->start_text, action->start_details);
        // Comes after SendRequest, so the record enters the slot with its request id already
        // filled in, and a refused one never occupies it.
        queue_.SetCurrentAction(std::move(action));
        return true;
    }

    // The type was checked above, so the name lookup cannot be fatal here. Type 10 gives "Lock
    // documents failed."
    ShowMessage(QStringLiteral("%1 failed.").arg(QString::fromLatin1(ActionTypeToName(action->type))),
                PromptIcon::Error);
    // The queued records of the same operation go as well, as they may depend on the failed one.
    // The failed record is not among them, since the caller holds it, and owner 0 drops nothing.
    queue_.RemoveOwnerActions(action->owner_id);
    // Reached after every failed send, including an upload for which BeginTransaction was skipped.
    ports_.frame.EndTransaction(QString());
    return false;
}

// Keeps a changed user object from being sent when it rests on another state than the engine's
// current one. It dereferences action.user, so it suits only types whose payload check demands a
// user, such as 0 and 4. A false result ends in the failure message of MakeRequest, and the log
// tells which of the two reasons it was.
bool ActionPump::CurrentUserTimestampMatches(const Action& action)
{
    std::unique_ptr<vellumcrest_user> current;
    if (!ports_.engine.get_current_user(current) || current == nullptr) {
        LogMessage("CCentralInterface::MakeRequest: current user not available");
        return false;
    }
    if (current->get_timestamp() != action.user->get_timestamp()) {
        LogMessage("CCentralInterface::MakeRequest: current user object timestamp mismatch");
        return false;
    }
    return true;
}

// Tests for equality, not for age: with a stored timestamp of 120, a record carrying 100 is
// refused and so is one carrying 130. A failed lookup logs the same mismatch line, so that line
// alone does not prove that the object changed.
bool ActionPump::StoredTimestampMatches(std::int64_t object_id, std::uint64_t timestamp,
                                        const char* mismatch_line)
{
    vellumcrest_object_info info;
    if (!ports_.engine.get_object_info(object_id, 0, info) || info.timestamp != timestamp) {
        LogMessage(mismatch_line);
        return false;
    }
    return true;
}

// Makes the one engine call for the record's type and reports whether it was accepted. Cases that
// break reach the common end, where the request id is stored; a failed timestamp check returns
// false at once, before the engine is asked for anything. Several cases also write into the
// record, which is why it is not const. The payload must have been checked before, because the
// cases read lists and pointers untested.
bool ActionPump::SendRequest(Action& a)
{
    EnginePort& engine = ports_.engine;
    std::int32_t id = 0;
    bool sent = false;
    switch (a.type) {
    case 0:
        // The order matters: with a mismatch the && stops before the engine call.
        sent = CurrentUserTimestampMatches(a) && engine.request_modify_current_user(*a.user, id);
        break;
    case 1:
        sent = engine.request_change_user_status(a.status_text.toStdString(), id);
        break;
    case 2:
        sent = engine.request_modify_current_user_private_data(*a.user_options, id);
        break;
    case 3:
        sent = engine.request_set_office_data(ports_.frame.GetOfficeOptions().SecurityLevel,
                                              *a.office_options, id);
        break;
    // The security level comes from the record's own office options here, while type 3 takes it
    // from the options the frame holds at the time of sending.
    case 4:
        sent = CurrentUserTimestampMatches(a) &&
               engine.request_modify_current_user_and_office_data(*a.user, a.office_options->SecurityLevel,
                                                                  *a.office_options, id);
        break;
    case 5:
        sent = engine.request_set_user_key_signatures(a.key_signatures, id);
        break;
    case 6:
        sent = engine.enqueue_manage_users(a.users, &a.temporary_passphrases, id);
        break;
    case 7:
        sent = engine.request_set_share_groups(*a.share_groups, id);
        break;
    case 8: {
        // The port has to succeed before private_data_objects is read. If it fails, the break
        // leaves sent false and the engine is not called.
        const bool prepared = a.object_kind == 1 ? ports_.documents.ApplyPrivateDataChanges(a)
                                                 : ports_.messages.ApplyPrivateDataChanges(a);
        if (!prepared)
            break;
        // Emptied first so that a second pass over the same record would not double the entries.
        // The list belongs to the record and so lives on with it in the in-flight slot.
        a.engine_parameters.private_data.clear();
        for (const PrivateDataEntry& entry : a.private_data_objects)
            a.engine_parameters.private_data.push_back(entry.Parameters());
        sent = engine.enqueue_set_object_private_data(a.engine_parameters.private_data, id);
        break;
    }
    case 9:
        a.engine_parameters.creations.clear();
        for (const CreateObjectEntry& entry : a.create_parameters)
            a.engine_parameters.creations.push_back(entry.Parameters());
        sent = engine.enqueue_create_objects(a.engine_parameters.creations, id);
        break;
    case 10:
        sent = engine.request_lock_objects(a.object_ids, id);
        break;
    case 11:
        sent = engine.request_unlock_objects(a.object_ids, id);
        break;
    // All objects are checked before the parameters are built, so the batch is sent whole or not
    // at all: if the second of three has another timestamp, none of the three changes goes out.
    case 12:
        for (std::size_t i = 0; i < a.metadata_changes.size(); ++i)
            if (!StoredTimestampMatches(a.metadata_changes[i].fields.object_id, a.timestamps[i],
                                        "CCentralInterface::MakeRequest: object metadata timestamp mismatch"))
                return false;
        a.engine_parameters.metadata.clear();
        for (const MetadataChangeEntry& entry : a.metadata_changes)
            a.engine_parameters.metadata.push_back(entry.Parameters());
        sent = engine.enqueue_modify_object_metadata(a.engine_parameters.metadata, id);
        break;
    // All or nothing as for metadata: one differing timestamp refuses every share list in the
    // record.
    case 13:
        for (std::size_t i = 0; i < a.share_list_changes.size(); ++i)
            if (!StoredTimestampMatches(
                    a.share_list_changes[i].fields.object_id, a.timestamps[i],
                    "CCentralInterface::MakeRequest: object sharelist timestamp mismatch"))
                return false;
        a.engine_parameters.share_lists.clear();
        for (const ShareListChangeEntry& entry : a.share_list_changes)
            a.engine_parameters.share_lists.push_back(entry.Parameters());
        sent = engine.enqueue_modify_object_share_lists(a.engine_parameters.share_lists, id);
        break;
    case 14:
        sent = engine.request_delete_objects(a.object_ids, id);
        break;
    case 15:
        sent = engine.request_unshare_objects(a.object_ids, id);
        break;
    case 16: {
        if (!StoredTimestampMatches(a.object_ids.front(), a.timestamps.front(),
                                    "CCentralInterface::MakeRequest: object version timestamp mismatch"))
            return false;
        std::uint32_t version = 0;
        sent = engine.request_create_object_version(a.object_ids.front(), true, a.version_argument,
                                                    a.version_base, a.version_object.get(),
                                                    a.version_metadata.get(), version, id);
        // The engine reports the new version's number through version. It is stored only on
        // success and replaces whatever the list held, so version 4 leaves {4}.
        if (sent)
            a.version_numbers.assign(1, static_cast<std::int32_t>(version));
        break;
    }
    case 17: {
        if (!StoredTimestampMatches(
                a.object_ids.front(), a.timestamps.front(),
                "CCentralInterface::MakeRequest: object version metadata timestamp mismatch"))
            return false;
        std::vector<std::uint32_t> versions(a.version_numbers.begin(), a.version_numbers.end());
        // Borrowed pointers, in the order of the version numbers; the record keeps the objects.
        // The payload check made both lists equally long, so entry i of one belongs to entry i of
        // the other.
        std::vector<vellumcrest_serialized_object*> metadata;
        for (const auto& object : a.version_metadata_list)
            metadata.push_back(object.get());
        sent = engine.request_modify_object_version_metadata(a.object_ids.front(), a.version_flag, versions,
                                                             metadata, a.version_metadata.get(), id);
        break;
    }
    case 18:
        sent = engine.request_rollback_object_version(a.object_ids.front(), a.version_flag,
                                                      static_cast<std::uint32_t>(a.version_numbers.front()),
                                                      a.version_metadata.get(), id);
        break;
    // Since the content is gone even after a refusal, the same record must not be sent a second
    // time.
    case 19:
        // The engine owns the content from here on, accepted or not.
        sent = engine.request_upload_object_version(a.object_ids.front(), a.version_flag,
                                                    static_cast<std::uint32_t>(a.version_numbers.front()),
                                                    a.upload_request_flag, std::move(a.source_stream), id);
        break;
    // Returns directly and so skips the common end: an abort gets no request id of its own, and
    // the record's field keeps what it held. The same goes for type 22.
    case 20:
        // The abort waits in flight for the transfer's "aborted" answer.
        return engine.abort_request_upload_object_version(a.object_ids.front());
    case 21:
        sent = engine.request_download_object_versions(a.object_ids.front(), id);
        break;
    case 22:
        return engine.abort_request_download_object_versions(a.object_ids.front());
    // The high half is widened to 64 bits before the shift, because shifting a 32-bit value by 32
    // is undefined. Arguments {5, 1} give 1 * 4294967296 + 5 = 4294967301.
    case 23: {
        // The two 32-bit chat arguments are the halves of the key timestamp.
        const std::int64_t key_timestamp = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(a.chat_arguments[1]) << 32) | a.chat_arguments[0]);
        sent = engine.request_open_chat(ToStdStrings(a.user_names), key_timestamp, id);
        break;
    }
    case 24:
        sent = engine.request_chat_message(a.chat_id, *a.chat_message, id);
        break;
    case 25:
        sent = engine.request_leave_chat(a.chat_id, id);
        break;
    // The three types make the same engine call, and the type is not passed along; only the record
    // in flight still tells which of them it was.
    case 26:
    case 27:
    case 28:
        sent =
            engine.request_get_user_key_recovery_material(a.account_name.toStdString(), a.recovery_value, id);
        break;
    case 29:
        sent = engine.request_recover_user_key(*a.user, id);
        break;
    case 30:
        sent = engine.request_disclose_user_key_recovery_material(*a.user, id);
        break;
    default:
        FatalErrorWithText(kCentralInterfaceFile, kMakeRequest, __LINE__, "illegal action type");
    }
    // Written only for an accepted request, so a refused record keeps its earlier request id.
    if (sent)
        a.request_id = static_cast<std::uint32_t>(id);
    return sent;
}

} // namespace vc::shell
