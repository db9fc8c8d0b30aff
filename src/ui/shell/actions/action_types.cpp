/*
 * Answers from one table, indexed by action type, whether a record carries the fields its type
 * reads and what a request type is called in a failure message. Each row pairs a name with a small
 * predicate that tests presence, counts and matching list lengths, not whether an id names an
 * existing object. MakeRequest and RunLocalStep ask HasRequiredPayload first and stop on false,
 * which is what lets their switch cases call front() and dereference the record's pointers
 * untested. A case that starts to read another field needs its predicate extended too.
 */
#include "ui/shell/actions/action_types.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/shell/actions/action.h"

#include <array>

namespace vc::shell {
namespace {

using PayloadCheck = bool (*)(const Action&);

// A row does not store its type number; its position in the table is the number.
struct ActionTypeRow
{
    const char* name; // null for the local steps
    // Called without a null test, so a type that needs no fields still gets a function, namely
    // Nothing.
    PayloadCheck has_payload;
};

// Also stands in the rows of the types marked never queued (33, 44, 55 and 57). Their payload
// check therefore passes, and it is the default case of RunLocalStep that stops them.
bool Nothing(const Action&)
{
    return true;
}
bool UserRecord(const Action& a)
{
    return a.user != nullptr;
}
bool StatusText(const Action& a)
{
    return !a.status_text.isEmpty();
}
bool UserOptions(const Action& a)
{
    return a.user_options != nullptr;
}
bool OfficeOptions(const Action& a)
{
    return a.office_options != nullptr;
}
// Both objects are needed because the request for type 4 sends the user and the office options in
// one call.
bool UserAndOfficeOptions(const Action& a)
{
    return a.user != nullptr && a.office_options != nullptr;
}
bool KeySignatures(const Action& a)
{
    return !a.key_signatures.empty();
}
bool Users(const Action& a)
{
    return !a.users.empty();
}
bool ShareGroups(const Action& a)
{
    return a.share_groups != nullptr;
}
// SendRequest gives kind 1 to the documents port and anything else to the messages port, so the
// kind test here is what keeps a record of a third kind from being handled as messages.
bool PrivateDataChanges(const Action& a)
{
    return !a.private_data_changes.empty() && (a.object_kind == 1 || a.object_kind == 2);
}
bool CreateRecords(const Action& a)
{
    return !a.create_parameters.empty();
}
bool SomeIds(const Action& a)
{
    return !a.object_ids.empty();
}
bool OneId(const Action& a)
{
    return a.object_ids.size() == 1;
}
// Stricter than OneId, which looks at the count alone: the list {0} passes OneId and fails here.
bool OneNonZeroId(const Action& a)
{
    return a.object_ids.size() == 1 && a.object_ids.front() != 0;
}
// SendRequest compares timestamps[i] with the object of metadata_changes[i], so equal lengths keep
// the index in range. Three changes with two timestamps are rejected.
bool MetadataChanges(const Action& a)
{
    return !a.metadata_changes.empty() && a.timestamps.size() == a.metadata_changes.size();
}
// The same pairing by index as for metadata changes: one timestamp for each changed share list.
bool ShareListChanges(const Action& a)
{
    return !a.share_list_changes.empty() && a.timestamps.size() == a.share_list_changes.size();
}
bool OneIdOneTimestamp(const Action& a)
{
    return OneId(a) && a.timestamps.size() == 1;
}
// Each version number needs its own metadata object, as the two lists go to the engine side by
// side. Both may be empty, since 0 equals 0; two numbers with one object fail.
bool VersionMetadataChange(const Action& a)
{
    return OneIdOneTimestamp(a) && a.version_metadata_list.size() == a.version_numbers.size();
}
bool OneIdOneVersion(const Action& a)
{
    return OneId(a) && a.version_numbers.size() == 1;
}
// Holds only before the send, because SendRequest gives the stream away to the engine.
bool Upload(const Action& a)
{
    return OneIdOneVersion(a) && a.source_stream != nullptr;
}
// Counts entries, not distinct names: one name alone fails, while the same name given twice
// passes.
bool ChatParticipants(const Action& a)
{
    return a.user_names.size() >= 2;
}
bool ChatMessage(const Action& a)
{
    return a.chat_id != 0 && a.chat_message != nullptr;
}
bool ChatId(const Action& a)
{
    return a.chat_id != 0;
}
// A recovery value of 0 counts as missing, just as an empty account name does.
bool RecoveryMaterial(const Action& a)
{
    return !a.account_name.isEmpty() && a.recovery_value != 0;
}
// The version is optional here: with an empty list the export step passes version 0, the current
// one. Two or more version numbers are rejected.
bool Export(const Action& a)
{
    return SomeIds(a) && a.version_numbers.size() <= 1;
}
bool FilePaths(const Action& a)
{
    return !a.file_paths.isEmpty();
}
bool CopyJob(const Action& a)
{
    return a.copy_job_id != 0;
}
bool AccountName(const Action& a)
{
    return !a.account_name.isEmpty();
}

// The order of the rows is the type numbering that the enum and the case labels of SendRequest and
// RunLocalStep also use. Type 12, for example, finds the thirteenth row, "Modify metadata" with
// MetadataChanges. A row inserted in the middle would shift all later types. One row too many does
// not compile, but one too few does, and leaves the last row with a null predicate.
constexpr std::array<ActionTypeRow, kLastActionType + 1> kActionTypes{{
    {"Modify current user info", UserRecord},                              // 0
    {"Change user status", StatusText},                                    // 1
    {"Modify current user options", UserOptions},                          // 2
    {"Modify office options", OfficeOptions},                              // 3
    {"Modify current user info and office options", UserAndOfficeOptions}, // 4
    {"Set user key signatures", KeySignatures},                            // 5
    {"Manage users", Users},                                               // 6
    {"Set share groups", ShareGroups},                                     // 7
    {"Set private data", PrivateDataChanges},                              // 8
    {"Create document or message", CreateRecords},                         // 9
    {"Lock documents", SomeIds},                                           // 10
    {"Unlock documents", SomeIds},                                         // 11
    {"Modify metadata", MetadataChanges},                                  // 12
    {"Modify sharelist", ShareListChanges},                                // 13
    {"Delete", SomeIds},                                                   // 14
    {"Unshare", SomeIds},                                                  // 15
    {"Create version", OneIdOneTimestamp},                                 // 16
    {"Modify version metadata", VersionMetadataChange},                    // 17
    {"Modify roll back version", OneIdOneVersion},                         // 18
    {"Upload version", Upload},                                            // 19
    {"Abort upload version", OneId},                                       // 20
    {"Download versions", OneId},                                          // 21
    {"Abort download versions", OneId},                                    // 22
    {"Open chat", ChatParticipants},                                       // 23
    {"Send chat message/state", ChatMessage},                              // 24
    {"Leave chat", ChatId},                                                // 25
    {"Get user key recovery material", RecoveryMaterial},                  // 26
    {"Get user key recovery material", RecoveryMaterial},                  // 27
    {"Get user key recovery material", RecoveryMaterial},                  // 28
    {"Recover user keys", UserRecord},                                     // 29
    {"Disclose account recovery split", UserRecord},                       // 30
    {nullptr, Nothing},                                                    // 31 disconnect with warnings
    {nullptr, Nothing},                                                    // 32 finish disconnect
    {nullptr, Nothing},                                                    // 33 never queued
    {nullptr, Nothing},                                                    // 34 reopen user manager
    {nullptr, OneId},                                                      // 35 view document
    {nullptr, OneId},                                                      // 36 edit document
    {nullptr, Export},                                                     // 37 export documents
    {nullptr, SomeIds},                                                    // 38 archive documents
    {nullptr, FilePaths},                                                  // 39 import files
    {nullptr, SomeIds},                                                    // 40 work with documents
    {nullptr, OneNonZeroId},                                               // 41 document properties
    {nullptr, OneNonZeroId},                                               // 42 document versions
    {nullptr, SomeIds},                                                    // 43 document sharing
    {nullptr, Nothing},                                                    // 44 never queued
    {nullptr, OneNonZeroId},                                               // 45 document notes
    {nullptr, OneNonZeroId},                                               // 46 document tasks
    {nullptr, SomeIds},                                                    // 47 move documents
    {nullptr, SomeIds},                                                    // 48 copy documents
    {nullptr, Nothing},                                                    // 49 create welcome document
    {nullptr, OneId},                                                      // 50 compare changes
    {nullptr, SomeIds},                                                    // 51 e-mail documents
    {nullptr, CopyJob},                                                    // 52 copy next file
    {nullptr, Nothing},                                                    // 53 new message to users
    {nullptr, OneId},                                                      // 54 view message
    {nullptr, Nothing},                                                    // 55 never queued
    {nullptr, OneId},                                                      // 56 forward message
    {nullptr, Nothing},                                                    // 57 never queued
    {nullptr, OneId},                                                      // 58 show attachments
    {nullptr, Nothing},                                                    // 59 send welcome message
    {nullptr, Nothing},     // 60 key recovery completion message
    {nullptr, AccountName}, // 61 key recovery notifications
    {nullptr, Nothing},     // 62 disclosure complete message
}};

} // namespace

// The range test guards more than the array bounds: rows 31 to 62 exist but have a null name, so
// type 35 would otherwise hand a null pointer to the code that builds the message.
const char* ActionTypeToName(std::int32_t type)
{
    if (!IsRequestActionType(type))
        FatalError(kCentralInterfaceFile, "CCentralInterface::ActionTypeToName", __LINE__);
    return kActionTypes[static_cast<std::size_t>(type)].name;
}

bool HasRequiredPayload(const Action& action)
{
    // Tested before the cast to an unsigned index, where a type of -1 would become a huge number.
    // An unknown type gives false rather than a fatal error here, and both callers then treat that
    // as fatal.
    if (action.type < kFirstActionType || action.type > kLastActionType)
        return false;
    return kActionTypes[static_cast<std::size_t>(action.type)].has_payload(action);
}

} // namespace vc::shell
