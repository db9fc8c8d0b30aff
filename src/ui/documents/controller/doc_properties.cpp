// Properties, Notes, Tasks and Audit of one document: the audit only reads;
// the other three change the document's header and metadata under a lock,
// through the edit-lock cycle, as one metadata change.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/locks/lock_requests.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/properties/doc_properties_context.h"
#include "ui/documents/properties/object_audit_context.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/ports/engine_port.h"

namespace {

constexpr std::uint32_t kPropsAuditMask = 0x23C50;
constexpr std::uint32_t kPropsBasicInfoMask = 0x38B;
constexpr std::uint32_t kPropsNotesTasksMask = 0x8318;
constexpr std::uint32_t kPropsUnknownModeMask = vellumcrest_object_info::kCurrentUserPermissions;
// All twelve low bits, 0xFFF. The author word below is 0x1F3, a subset of it, so a test for
// manager has to come before a test for author.
constexpr std::uint32_t kPropsManagerPermissions = 4095;
constexpr std::uint32_t kPropsAuthorPermissions = 499;

// Step numbers under which an edit lock is queued for a properties mode. The two Convert functions
// below must stay exact inverses, or a lock queued for one dialog would be mapped to another.
constexpr int kPropsBasicInfoStep = 41;
constexpr int kPropsNotesStep = 45;
constexpr int kPropsTasksStep = 46;

const char* const kPropsAuditVanished = "Document no longer exists";
const char* const kPropsBeingEdited =
    "This document is currently being edited, and so you will not be able to "
    "change the name or path at this time.";
const char* const kPropsOnDiskForViewing =
    "This document is currently on disk for viewing.\nIt must be removed from disk before the name or path "
    "can be changed.\nIf it is not removed, you will only be able to view the properties in read-only "
    "mode.\n\nDo you wish to remove this document from disk?";
const char* const kPropsNoPermission =
    "You do not have sufficient permissions for this operation on the selected "
    "document.\n\nDo you wish to view it in read-only mode?";
const char* const kPropsLockedByOther =
    "The selected document is currently locked by another user, and so "
    "cannot be edited at this time.\n\nDo you wish to view it in read-only "
    "mode?";
const char* const kPropsMetadataUnreadable =
    "The properties of this document cannot be changed because its metadata could not be read.";
const char* const kPropsOfflineProperties =
    "You are currently in offline mode and so cannot edit the properties.\n\nIf you choose to continue, the "
    "properties will be read-only.\n\nDo you wish to continue?\n";

std::uint32_t PropsFetchMask(int mode)
{
    switch (mode) {
    case kDocPropertiesBasic:
        return kPropsBasicInfoMask;
    case kDocPropertiesTasks:
    case kDocPropertiesNotes:
        return kPropsNotesTasksMask;
    default:
        return kPropsUnknownModeMask;
    }
}

// The private data that records the notes (or tasks) seen when they were
// unread before the change; null when nothing is to be recorded.
std::unique_ptr<vellumcrest_serialized_object> PropsSeenMark(vellumcrest_object_info& info, int mode,
                                                             const VellumcrestDocument& header,
                                                             const std::string& user)
{
    if (mode != kDocPropertiesNotes && mode != kDocPropertiesTasks)
        return nullptr;
    // Gives null both when there is no private data and when the object is of another kind; an
    // empty one then stands in, so the unread test still has something to ask.
    auto* stored = dynamic_cast<VellumcrestDocumentPrivateData*>(info.private_data_object.get());
    const VellumcrestDocumentPrivateData no_private_data;
    const VellumcrestDocumentPrivateData& data = stored != nullptr ? *stored : no_private_data;
    const bool unread =
        mode == kDocPropertiesNotes ? data.AreNotesUnread(header, user) : data.AreTasksUnread(header, user);
    if (!unread)
        return nullptr;
    // The mark goes on a copy, or on fresh data when none was stored, so it does not depend on the
    // object that info owns.
    std::unique_ptr<VellumcrestDocumentPrivateData> marked =
        stored != nullptr ? std::make_unique<VellumcrestDocumentPrivateData>(*stored)
                          : std::make_unique<VellumcrestDocumentPrivateData>();
    if (mode == kDocPropertiesNotes)
        marked->MarkNotesSeen(header);
    else
        marked->MarkTasksSeen(header);
    // Comes after the copy: stored points to this object and dangles from here on.
    info.private_data_object.reset();
    return marked;
}

} // namespace

// Basic, Tasks and Notes become 41, 46 and 45. Any other mode is a programming error and ends in
// the fatal handler.
int CDocInterface::ConvertPropertiesModeToActionType(int mode)
{
    switch (mode) {
    case kDocPropertiesBasic:
        return kPropsBasicInfoStep;
    case kDocPropertiesTasks:
        return kPropsTasksStep;
    case kDocPropertiesNotes:
        return kPropsNotesStep;
    default:
        VC_FATAL_TEXT("CDocInterface::ConvertPropertiesModeToActionType", "unknown properties mode");
    }
}

int CDocInterface::ConvertActionTypeToPropertiesMode(int action_type)
{
    switch (action_type) {
    case kPropsBasicInfoStep:
        return kDocPropertiesBasic;
    case kPropsTasksStep:
        return kDocPropertiesTasks;
    case kPropsNotesStep:
        return kDocPropertiesNotes;
    default:
        VC_FATAL_TEXT("CDocInterface::ConvertActionTypeToPropertiesMode", "unknown properties step type");
    }
}

// Tests for whole sets of bits, highest level first, since a manager word also holds each author
// bit. 507 is 499 with the 8 bit added: not all of 4095, but all of 499, so Author. 498 lacks the
// 1 bit and falls to Reader, as does 0.
int CDocInterface::PropertiesAccessLevel(std::uint32_t permissions)
{
    // The word comes from another user's share list: any value is possible.
    if ((permissions & kPropsManagerPermissions) == kPropsManagerPermissions)
        return kDocAccessManager;
    if ((permissions & kPropsAuthorPermissions) == kPropsAuthorPermissions)
        return kDocAccessAuthor;
    return kDocAccessReader;
}

std::int64_t CDocInterface::FirstSelectedDocument() const
{
    return View().GetSelectedRowUserData();
}

// An id of 0 stands for no document. The object and the user list are both fetched before the
// dialog opens; a failed fetch of the object tells the user the document is gone, a failed fetch
// of the user list ends without a message.
void CDocInterface::ShowAudit(std::int64_t id)
{
    if (IsLockedOut() || id == 0)
        return;
    // Declared outside the inner block because the dialog's context holds plain pointers to them;
    // the block limits how long the wait cursor lasts.
    vellumcrest_object_info info;
    std::unique_ptr<vellumcrest_user_info> users;
    {
        const WaitCursor wait(ports_.waits);
        if (!FetchObjectInfo(info, true, id, kPropsAuditMask)) {
            Ask(QString::fromLatin1(kPropsAuditVanished), PromptIcon::None, PromptButtons::Ok);
            return;
        }
        if (!ports_.engine.get_local_users_info(users))
            return;
    }
    // A successful call may leave no list; the dialog is then given an empty one instead of a null
    // pointer.
    if (users == nullptr)
        users = std::make_unique<vellumcrest_user_info>();
    ObjectAuditContext context;
    context.object = &info;
    context.engine = &ports_.engine;
    context.users = users.get();
    context.parent = ports_.dialog_parent;
    ports_.dialogs.ObjectAudit(context);
}

// Deals with a document that is open for editing or viewing first, then hands over to
// EditDocumentProperties. proposed_name may be null. The session is checked again after each
// question, because it can end while the prompt is open.
bool CDocInterface::EditBasicProperties(const QString* proposed_name)
{
    if (IsLockedOut() || !HasStateObject())
        return false;
    const std::int64_t id = View().GetSelectedRowUserData();
    if (id == 0)
        return false;
    if (IsOpenForEditing(id)) {
        Ask(QString::fromLatin1(kPropsBeingEdited), PromptIcon::Information, PromptButtons::Ok);
        if (!IsSessionUp())
            return false;
    } else if (IsOpenForViewing(id)) {
        const PromptAnswer answer = Ask(QString::fromLatin1(kPropsOnDiskForViewing), PromptIcon::Question,
                                        PromptButtons::YesNoCancel);
        if (!IsSessionUp() || answer == PromptAnswer::Cancel)
            return false;
        // Yes goes on only if the work files were cleared; No goes on with them left in place.
        if (answer == PromptAnswer::Yes && !ClearWorkFiles({id}))
            return false;
    }
    // A null keep_lock counts as a wish to keep the lock, so this call queues no unlock of its own
    // and a change is sent with keep_locked set.
    return EditDocumentProperties(id, kDocPropertiesBasic, proposed_name, false, nullptr);
}

// Online and not read-only, a document without a local lock gets one queued, tagged with the mode,
// and the call returns without a dialog. Once the lock is held locally, a call goes on to the
// dialog and queues the change. Success means that work was queued, not that the document has
// changed yet.
bool CDocInterface::EditDocumentProperties(std::int64_t id, int mode, const QString* proposed_name,
                                           bool read_only, bool* keep_lock)
{
    if (IsLockedOut() || id == 0)
        return false;
    if (IsOnlineStrict()) {
        bool may_lock = false;
        vellumcrest_object_info lock_info;
        if (!ports_.engine.can_lock_object(id, may_lock) ||
            !FetchObjectInfo(lock_info, false, id, vellumcrest_object_info::kLock))
            return false;
        const bool blocked = !may_lock || lock_info.get_is_locked_remotely();
        bool permitted = false;
        // Notes and tasks need the right to change properties, other modes the right to change
        // metadata.
        const bool answered = mode == kDocPropertiesTasks || mode == kDocPropertiesNotes
                                  ? ports_.engine.can_modify_object_properties(id, permitted)
                                  : ports_.engine.can_modify_object_metadata(id, permitted);
        if (!answered)
            return false;
        // A caller that already asked for read-only gets no question. Otherwise Yes turns the call
        // read-only and anything else ends it; a missing permission is named ahead of a lock when
        // both apply.
        if (!read_only && (!permitted || blocked)) {
            if (!AskYesWhileSessionUp(!permitted ? kPropsNoPermission : kPropsLockedByOther))
                return false;
            read_only = true;
        }
        // For Notes the lock is queued with step 45, for Basic with step 41, and a proposed name
        // travels along. An editable dialog must not open before the lock is held, or another user
        // could change the document under it.
        if (!read_only && !lock_info.get_is_locked_locally())
            return QueueDocumentEditLock(id, ConvertPropertiesModeToActionType(mode),
                                         proposed_name != nullptr ? *proposed_name : QString());
    } else if (!AgreeToReadOnlyOffline(kPropsOfflineProperties, read_only)) {
        return false;
    }

    vellumcrest_object_info info;
    std::unique_ptr<vellumcrest_user_info> users;
    CFolderTree folders;
    DocPropertiesContext context;
    bool metadata_unreadable = false;
    {
        const WaitCursor wait(ports_.waits);
        if (!FetchObjectInfo(info, true, id, PropsFetchMask(mode)))
            return false;
        // The change sends the header and the metadata together: metadata
        // that another user's change left unreadable leaves nothing to send.
        metadata_unreadable =
            mode == kDocPropertiesBasic && !read_only &&
            dynamic_cast<const VellumcrestDocumentMetadata*>(info.metadata_object.get()) == nullptr;
        const std::uint32_t permissions = info.current_user_permissions;
        context.access_level = PropertiesAccessLevel(permissions);
        // Only the exact words 1, 499 and 4095 go unlogged. 507, for instance, is logged and still
        // shown as author.
        if (permissions != 1 && permissions != kPropsAuthorPermissions &&
            permissions != kPropsManagerPermissions)
            LogMessageFormat("CDocInterface::EditDocumentProperties: document %lld has the permission word "
                             "%u, shown as access level %d",
                             static_cast<long long>(id), permissions, context.access_level);
        if (!ports_.engine.get_local_users_info(users))
            return false;
        if (users == nullptr)
            users = std::make_unique<vellumcrest_user_info>();
        if (ports_.folder_tree)
            if (const CFolderTree* live = ports_.folder_tree(); live != nullptr)
                folders.CopyFrom(*live);
    }
    context.page_kind = mode;
    context.controller = this;
    context.object_info = &info;
    context.user_info = users.get();
    context.read_only = read_only;
    context.proposed_name = proposed_name != nullptr ? *proposed_name : QString();
    context.folder_tree = &folders;
    context.parent = ports_.dialog_parent;
    // Stays at cancel when the metadata is unreadable, so that case runs through the cancel branch
    // below, where the lock can still be released.
    int result = kIdCancel;
    if (metadata_unreadable) {
        LogMessageFormat("CDocInterface::EditDocumentProperties: the metadata of document %lld could not be "
                         "read, its properties are left as they are",
                         static_cast<long long>(id));
        Ask(QString::fromLatin1(kPropsMetadataUnreadable), PromptIcon::Information, PromptButtons::Ok);
    } else if (mode == kDocPropertiesTasks) {
        result = ports_.dialogs.DocTasks(context);
    } else if (mode == kDocPropertiesNotes) {
        result = ports_.dialogs.DocNotes(context);
    } else {
        result = ports_.dialogs.DocBasicInfo(context);
    }
    users.reset();
    // With the session gone nothing is queued, not even the unlock.
    if (result == kKilledResult || !IsSessionUp())
        return false;

    // Worked out after the dialog. The lock stays when keep_lock is null or points to true, or
    // while the document is open for editing; only a pointer to false on a document not being
    // edited releases it.
    const bool no_unlock = keep_lock == nullptr || *keep_lock || IsOpenForEditing(id);
    vc::shell::ActionPump& pump = ports_.central.Pump();
    // Closing without OK sends no change, but can still queue the unlock and mark the notes or
    // tasks as read, both under one owner id.
    if (result != kIdOk) {
        const std::uint32_t owner = pump.NewOwnerID();
        bool queued = false;
        if (!no_unlock && !read_only) {
            if (!EnqueueDocumentUnlock(owner, id))
                return false;
            queued = true;
        }
        if (CanStartTransaction(true)) {
            // MarkAsRead stands left of the || so that it runs even when the unlock is already
            // queued.
            if (mode == kDocPropertiesNotes)
                queued = MarkAsRead({id}, kReadNotes, owner) || queued;
            else if (mode == kDocPropertiesTasks)
                queued = MarkAsRead({id}, kReadTasks, owner) || queued;
        }
        if (queued)
            pump.PostPumpActions();
        return queued;
    }
    if (read_only)
        VC_FATAL_TEXT("CDocInterface::EditDocumentProperties", "a read-only properties dialog returned OK");

    const auto* header = dynamic_cast<const VellumcrestDocument*>(info.header_object.get());
    if (header == nullptr) {
        LogMessageFormat("CDocInterface::EditDocumentProperties: document %lld has no readable header, "
                         "nothing changed",
                         static_cast<long long>(id));
        return false;
    }
    MetadataChangeEntry entry;
    entry.fields.object_id = id;
    // The change carries the decision on the lock itself, so no separate unlock is queued on this
    // path.
    entry.fields.keep_locked = no_unlock;
    std::vector<std::string> key;
    // The key is built after the dialog from the header's name and folders, so it fits the header
    // that is sent.
    VellumcrestDocument::BuildUniqueIDFolders(header->GetDocumentName(), header->GetPathFolders(), key);
    if (!ports_.engine.make_object_unique_id(entry.fields.unique_id, key))
        return false;
    // Null in Basic mode and when the notes or tasks were already seen; the entry then carries no
    // private data.
    entry.private_data = PropsSeenMark(info, mode, *header, GetCurrentUserName().toStdString());
    entry.header = std::move(info.header_object);
    entry.metadata = std::move(info.metadata_object);
    std::vector<MetadataChangeEntry> entries;
    entries.push_back(std::move(entry));
    auto modify = std::make_unique<Action>();
    modify->SetModifyMetadata(0, vc::documents::kDocumentKind, {id}, {info.timestamp}, std::move(entries));
    modify->start_text = QStringLiteral("Updating document...");
    modify->completion_text = QStringLiteral("Document update complete");
    if (!pump.EnqueueAction(std::move(modify), true))
        return false;
    pump.PostPumpActions();
    return true;
}
