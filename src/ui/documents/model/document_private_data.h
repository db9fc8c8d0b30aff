#pragma once
// One user's own data about one document (class tag 0x10005), which only
// that user sees: the newest version read, the flag, the deleted mark, the
// revisions of notes, tasks and share list seen, and the versions whose
// receipt was sent. It changes through change sets
// (VellumcrestDocumentPrivateDataChanges), so that several changes can be
// applied in turn to the newest stored copy.
//
// Stored fields, in order: last read version (u32 holding a signed version
// id), flag colour (u32), flag text (string), three further numbers (u32
// each; kept, copied and applied, read by nothing else), notes seen, tasks
// seen, share list seen (u32), hidden (bool), receipts sent (integer array).
// Version 2 is written, 1 and 2 are read.
//
// The read rules take the current user's name and compare names exactly.
// Fatal, for our own callers: an object information without the share list
// (IsShareListUnread) or without versions (IsReceiptRequired). A version
// whose metadata did not open is another user's and is passed over, logged.
#include "ui/documents/model/wiped_text.h"

#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class VellumcrestDocument;
class VellumcrestDocumentPrivateDataChanges;
class vellumcrest_object_info;

namespace vc::shell {
class EnginePort;
}

class VellumcrestDocumentPrivateData : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10005;
    static constexpr std::uint32_t kMinimumClassVersion = 1;
    static constexpr std::uint32_t kClassVersion = 2;

    // The flag dialog's choices.
    enum FlagColour : std::uint32_t { kNoFlag = 0, kRed = 1, kBlue = 2, kWhite = 3, kGreen = 4, kYellow = 5 };

    VellumcrestDocumentPrivateData() = default;
    VellumcrestDocumentPrivateData(const VellumcrestDocumentPrivateData&) = default;
    // The receipts list replaced goes back zeroed.
    VellumcrestDocumentPrivateData& operator=(const VellumcrestDocumentPrivateData& other);
    ~VellumcrestDocumentPrivateData() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // A newer complete version than the one last read, by someone else.
    bool IsVersionUnread(std::string_view user, std::uint32_t last_complete_version,
                         std::string_view creator) const;
    // The header has notes, someone else changed them last, and their
    // revision is newer than the one seen.
    bool AreNotesUnread(const VellumcrestDocument& header, std::string_view user) const;
    void MarkNotesSeen(const VellumcrestDocument& header);
    // Someone else changed the tasks last and their revision is newer than
    // the one seen (whether tasks exist is not asked).
    bool AreTasksUnread(const VellumcrestDocument& header, std::string_view user) const;
    void MarkTasksSeen(const VellumcrestDocument& header);
    // Someone else changed the share list last and its stamp is newer than
    // the one seen. The information must hold the share list.
    bool IsShareListUnread(const vellumcrest_object_info& info, std::string_view user) const;
    // The versions up to the limit whose author asked for a receipt that the
    // user has not sent yet, with their authors: only others than the user,
    // found in the local user directory, enabled and holding a key valid
    // under the policy's key expiry period (months, -1: keys never expire).
    // True when there is any.
    bool IsReceiptRequired(const vellumcrest_object_info& info, std::uint32_t up_to_version,
                           std::string_view user, std::vector<std::uint32_t>& version_ids,
                           std::vector<std::string>& user_names, std::int32_t key_expiry_months,
                           vc::shell::EnginePort& engine) const;
    // Appends every non-zero id of the change set's receipts not held yet.
    void MergeReceipts(const VellumcrestDocumentPrivateDataChanges& changes);

    std::int32_t LastReadVersion = 0;
    std::uint32_t FlagColour = kNoFlag;
    WipedText FlagText;
    std::array<std::uint32_t, 3> FurtherNumbers{0, 1, 0};
    std::uint32_t NotesSeen = 0;
    std::uint32_t TasksSeen = 0;
    // The share-list stamp (the object's share-list timestamp) seen.
    std::uint32_t ShareListSeen = 0;
    // Marked as deleted for this user.
    bool Hidden = false;
    // Version ids; never 0 and never one twice.
    std::vector<std::uint32_t> ReceiptsSent;
};
