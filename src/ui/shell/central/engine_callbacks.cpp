/*
 * Answers the engine's questions about the user interface's objects: which class tag a kind has,
 * what its default object is, and how a policy or a document header is to be read. Most answers
 * are free functions without state, gathered into one callback table that the engine is given.
 * Kinds are looked up in small tag tables, and default objects are then built from the tag found.
 * The unique-id and session-end callbacks also need the live central interface and allow for there
 * being none.
 */
#include "ui/shell/central/engine_callbacks.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/security/office_options.h"
#include "ui/security/office_options_lowering.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/options/options_callbacks.h"
#include "ui/shell/types/front_end_object_builder.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace vc::shell {

namespace {

// Index 0 is object kind 1.
constexpr std::uint32_t kHeaderTags[] = {0x10000, 0x10007, 0x1000C};
constexpr std::uint32_t kMetadataTags[] = {0x10001, 0x10008, 0x1000D};
// Backup jobs (kind 3) have no entry here or in the private data table, so for them the lookup
// ends in kNoClassTag.
constexpr std::uint32_t kVersionMetadataTags[] = {0x10004, 0x10009};
constexpr std::uint32_t kPrivateDataTags[] = {0x10005, 0x1000A};

// N is taken from the table passed in, so the accepted kinds follow its length: kind 2 in
// kMetadataTags reads index 1 and gives 0x10008, while kind 3 in a table of two is refused. Kind 0
// is refused before the subtraction could wrap around.
template <std::size_t N>
std::uint32_t TagOfKind(const std::uint32_t (&tags)[N], std::uint32_t kind, const char* function)
{
    if (kind >= 1 && kind <= N)
        return tags[kind - 1];
    LogMessageFormat("%s: object kind %u has no class here", function, kind);
    return kNoClassTag;
}

// Stays silent for an unknown state kind, including the gap at 4; both callers log it under their
// own name.
std::uint32_t StateTag(std::uint32_t state_kind)
{
    switch (state_kind) {
    case 1:
        return 0x10006; // CDocState
    case 2:
        return 0x1000B; // CMsgState
    case 3:
        return 0x10010; // CBackupState
    case 5:
        return 0x10013; // CChatState
    default:
        return kNoClassTag;
    }
}

// The builder throws for a tag whose area has not registered yet; a default
// object is then simply not available.
std::unique_ptr<vellumcrest_serialized_object> BuildIfRegistered(std::uint32_t tag, const char* function)
{
    // The caller has already logged the unknown kind, so this adds no second line.
    if (tag == kNoClassTag)
        return nullptr;
    if (!IsFrontEndClassRegistered(tag)) {
        LogMessageFormat("%s: class 0x%X is not registered", function, tag);
        return nullptr;
    }
    return VellumcrestFrontEndObjectBuilder(tag);
}

} // namespace

std::uint32_t GetHeaderObjectClassCallback(std::uint32_t kind)
{
    return TagOfKind(kHeaderTags, kind, "CCentralInterface::GetHeaderObjectClassCallback");
}

std::uint32_t GetMetadataObjectClassCallback(std::uint32_t kind)
{
    return TagOfKind(kMetadataTags, kind, "CCentralInterface::GetMetadataObjectClassCallback");
}

std::uint32_t GetVersionMetadataObjectClassCallback(std::uint32_t kind, std::uint32_t metadata_kind)
{
    // Metadata kind 1 is the single one served; the object kind is not looked at for another.
    if (metadata_kind != 1) {
        LogMessageFormat(
            "CCentralInterface::GetVersionMetadataObjectClassCallback: metadata kind %u has no class",
            metadata_kind);
        return kNoClassTag;
    }
    return TagOfKind(kVersionMetadataTags, kind, "CCentralInterface::GetVersionMetadataObjectClassCallback");
}

std::uint32_t GetPrivateDataObjectClassCallback(std::uint32_t kind)
{
    return TagOfKind(kPrivateDataTags, kind, "CCentralInterface::GetPrivateDataObjectClassCallback");
}

std::uint32_t GetPersistentStateObjectClassCallback(std::uint32_t state_kind)
{
    // Uses the same mapping as the default-object callback below, so a state kind's class and its
    // default object cannot drift apart.
    const std::uint32_t tag = StateTag(state_kind);
    if (tag == kNoClassTag)
        LogMessageFormat(
            "CCentralInterface::GetPersistentStateObjectClassCallback: state kind %u has no class",
            state_kind);
    return tag;
}

std::uint32_t GetChatClassTag()
{
    return 0x10012;
}

// Takes the tag from the table that GetPrivateDataObjectClassCallback reads. A null result is
// logged under this function's name, either as an unknown kind or as an unregistered class.
std::unique_ptr<vellumcrest_serialized_object> GetPrivateDataDefaultObjectCallback(std::uint32_t kind)
{
    static constexpr const char* kFunction = "CCentralInterface::GetPrivateDataDefaultObjectCallback";
    return BuildIfRegistered(TagOfKind(kPrivateDataTags, kind, kFunction), kFunction);
}

std::unique_ptr<vellumcrest_serialized_object>
GetPersistentStateDefaultObjectCallback(std::uint32_t state_kind)
{
    static constexpr const char* kFunction = "CCentralInterface::GetPersistentStateDefaultObjectCallback";
    const std::uint32_t tag = StateTag(state_kind);
    if (tag == kNoClassTag)
        LogMessageFormat("%s: state kind %u has no class", kFunction, state_kind);
    // An unknown state kind reaches this as kNoClassTag and comes back as null.
    return BuildIfRegistered(tag, kFunction);
}

std::int32_t GetKeyExpiryMonthsCallback(const vellumcrest_serialized_object& office_options)
{
    const auto* policy = dynamic_cast<const COfficeOptions*>(&office_options);
    // Both the class tag and the C++ type must match; if either does not, the default of 24 months
    // applies instead of a value read from the object.
    if (office_options.get_class_tag() != GetOfficeOptionsClassTag() || policy == nullptr) {
        LogMessageFormat("CCentralInterface::GetKeyExpiryMonthsCallback: class 0x%X is no office policy; "
                         "keys expire after %d months",
                         office_options.get_class_tag(), kDefaultKeyExpiryMonths);
        return kDefaultKeyExpiryMonths;
    }
    return policy->GetKeyExpiryMonths();
}

// Compares the two policies in the order stored, received; swapping the arguments would report
// strengthened settings as weakened ones.
bool OfficePolicyLoweredCallback(const vellumcrest_serialized_object& stored,
                                 const vellumcrest_serialized_object& received)
{
    const auto* before = dynamic_cast<const COfficeOptions*>(&stored);
    const auto* after = dynamic_cast<const COfficeOptions*>(&received);
    if (before == nullptr || after == nullptr) {
        // Not this program's policy: nothing to compare, so the user hears of it.
        LogMessage("CCentralInterface::OfficePolicyLoweredCallback: no office policy to compare");
        return true;
    }
    const std::vector<std::string> lowered = LoweredOfficeOptions(*before, *after);
    if (lowered.empty())
        return false;
    std::string names;
    // The separator goes in front of every name but the first, so two names A and B give "A, B".
    for (const std::string& name : lowered)
        names += (names.empty() ? "" : ", ") + name;
    LogMessage("CCentralInterface::OfficePolicyLoweredCallback: weaker " + names);
    return true;
}

void GetUniqueIDCallback(std::uint32_t kind, const vellumcrest_serialized_object& header,
                         vellumcrest_object_unique_id& unique_id)
{
    static constexpr const char* kFunction = "CCentralInterface::GetUniqueIDCallback";
    // Cleared before any check, so each early return below leaves the caller with no id instead of
    // an old one.
    unique_id.reset();
    if (kind == 2 || kind == 3) // messages and backup jobs have none
        return;
    // Unlike kinds 2 and 3, which are expected to have no id, an unknown kind is logged.
    if (kind != 1) {
        LogMessageFormat("%s: object kind %u has no unique id", kFunction, kind);
        return;
    }
    // The header is another user's: without a name or folders, or of another
    // class, the document gets no id (and the engine refuses it if it
    // carries one).
    const auto* document = dynamic_cast<const VellumcrestDocument*>(&header);
    if (document == nullptr) {
        LogMessageFormat("%s: a document header of class 0x%X; no unique id", kFunction,
                         header.get_class_tag());
        return;
    }
    std::vector<std::string> key;
    VellumcrestDocument::BuildUniqueIDFolders(document->GetDocumentName(), document->GetPathFolders(), key);
    // Both the name and the folders feed the key; when nothing comes of them the engine is not
    // asked at all.
    if (key.empty()) {
        LogMessageFormat("%s: a document header without folders and name; no unique id", kFunction);
        return;
    }
    CentralInterface* central = CentralInterface::Instance();
    // The engine is reached through the live central interface, so a missing instance counts as a
    // failure too. The id is reset again because the failed call may have been given it.
    if (central == nullptr || !central->Engine().make_object_unique_id(unique_id, key)) {
        LogMessageFormat("%s: the engine made no unique id for a document", kFunction);
        unique_id.reset();
    }
}

namespace {

// "User Manager Log (user) 2006-03-14 09:30:00", the time in local time.
std::string UserManagerLogSubject(const std::string& user_name, std::int64_t time)
{
    const auto seconds = static_cast<std::time_t>(time);
    std::tm local{};
    char stamp[32] = "";
    // strftime returns 0 when the text does not fit and then leaves the buffer undefined, so the
    // stamp is emptied by hand. The format needs 19 characters and a terminator, well within 32.
    // Without a valid time the subject simply ends after the name.
    if (localtime_r(&seconds, &local) == nullptr ||
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local) == 0)
        stamp[0] = '\0';
    char subject[512];
    // snprintf cuts the text at 511 bytes, so a very long user name costs the end of the subject,
    // the stamp first.
    std::snprintf(subject, sizeof subject, "User Manager Log (%s) %s", user_name.c_str(), stamp);
    return subject;
}

} // namespace

void UserManagerLogCallback(const std::string& user_name, std::int64_t time, const std::string& log_text,
                            std::uint32_t& kind, std::unique_ptr<vellumcrest_serialized_object>& header,
                            std::unique_ptr<vellumcrest_serialized_object>& metadata,
                            vellumcrest_object_unique_id& unique_id,
                            vellumcrest_object_share_list& share_list)
{
    // The log goes to the user who made the change, as a message from
    // himself, so that it arrives in his inbox.
    kind = 2;
    // Header and body are filled through their concrete types first and moved into the base-class
    // out parameters last; after the moves the local pointers are null.
    auto message = std::make_unique<VellumcrestMessage>();
    message->Subject = UserManagerLogSubject(user_name, time);
    message->Sender = user_name;
    message->Recipients = {WipedText(user_name)};
    auto body = std::make_unique<VellumcrestMessageMetadata>();
    body->Text = log_text;
    header = std::move(message);
    metadata = std::move(body);
    // Matches GetUniqueIDCallback, which gives messages no id either.
    unique_id.reset();
    share_list.set_full_share(user_name);
}

void StoreStateCallback(bool flag)
{
    // Asks for SessionEndInstance, not the Instance that the unique-id callback uses. The call
    // goes to the member of the same name, so it does not recurse.
    if (CentralInterface* central = CentralInterface::SessionEndInstance())
        central->StoreStateCallback(flag);
}

// Every entry is a plain function without a bound object; user_data is the one value passed along
// with them. An entry added to the engine's table has to be set here as well.
vellumcrest_client_callbacks MakeEngineCallbacks(std::uintptr_t user_data)
{
    vellumcrest_client_callbacks callbacks;
    callbacks.object_builder = &VellumcrestFrontEndObjectBuilder;
    callbacks.header_class = &GetHeaderObjectClassCallback;
    callbacks.metadata_class = &GetMetadataObjectClassCallback;
    callbacks.version_metadata_class = &GetVersionMetadataObjectClassCallback;
    callbacks.private_data_class = &GetPrivateDataObjectClassCallback;
    callbacks.user_options_class = &GetOptionsClassTag;
    callbacks.office_options_class = &GetOfficeOptionsClassTag;
    callbacks.persistent_state_class = &GetPersistentStateObjectClassCallback;
    callbacks.chat_message_class = &GetChatClassTag;
    callbacks.default_private_data = &GetPrivateDataDefaultObjectCallback;
    callbacks.default_user_options = &CreateOptionsObject;
    callbacks.default_office_options = &CreateOfficeOptionsCallback;
    callbacks.default_persistent_state = &GetPersistentStateDefaultObjectCallback;
    callbacks.key_expiry_months = &GetKeyExpiryMonthsCallback;
    callbacks.policy_lowered = &OfficePolicyLoweredCallback;
    callbacks.unique_id = &GetUniqueIDCallback;
    callbacks.user_manager_log = &UserManagerLogCallback;
    callbacks.transfer_tuning = &GetStreamingSettings;
    callbacks.notification = &PostEngineNotification;
    callbacks.user_data = user_data;
    callbacks.session_end = &vc::shell::StoreStateCallback;
    return callbacks;
}

} // namespace vc::shell
