#pragma once
// What the read-mark, flag, receipt and lock-information commands say and
// the parts of a document's information each of them reads.
#include "engine/objects/snapshots/vellumcrest_object_info.h"

#include <cstdint>

namespace vc::documents::private_data {

// The unread tests read the version summary, the header (notes and tasks),
// the share list's last change and the private data.
inline constexpr std::uint32_t kReadMarkFetchMask =
    vellumcrest_object_info::kPrivateData | vellumcrest_object_info::kVersionSummary |
    vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kShareListChange;
// The receipts read every version with its metadata (who asks for a receipt).
inline constexpr std::uint32_t kReceiptFetchMask =
    vellumcrest_object_info::kVersions | vellumcrest_object_info::kVersionMetadata |
    vellumcrest_object_info::kPrivateData | vellumcrest_object_info::kHeaderObject;

// The unread filter Mark All as Read takes with All.
inline constexpr std::uint32_t kTrulyUnreadFilter = 111;

inline constexpr char kDocumentVanished[] = "One of the documents you have selected no longer exists.";

inline constexpr char kMarkAsReadStart[] = "Marking %d document%s as read...";
inline constexpr char kMarkAsReadComplete[] = "Mark-as-read complete";

inline constexpr char kFlagStart[] = "Updating flag for %d document%s...";
inline constexpr char kFlagComplete[] = "Flag update complete";
inline constexpr char kFlagCannotBeDisplayed[] =
    "The flag data for the documents you have selected cannot be displayed.\n\n"
    "This is because either:\n"
    "  a) you have selected a document with no flag set; or\n"
    "  b) you have selected multiple documents with non-identical flag data.\n\n"
    "Because you are currently not online, you can only view the flag data in read-only mode.\n\n"
    "Select a single document which is already flagged,\n"
    "or select multiple documents with identical flag data,\n"
    "or go online, and try again.\n";

inline constexpr char kReceiptStart[] = "Updating receipt info for %d document%s...";
inline constexpr char kReceiptComplete[] = "Receipt info update complete";
inline constexpr char kAskReceiptOne[] =
    "Receipts are requested for one or more versions of this document.\n\nDo you wish to send receipts?";
inline constexpr char kAskReceiptSeveral[] = "Receipts are requested for one or more versions of one or more "
                                             "of these documents.\n\nDo you wish to send receipts?";
inline constexpr char kReceiptSubject[] = "Document Receipt: %s";
// The receipt's text, as every receipt since the first has read.
inline constexpr char kReceiptText[] = "This receipt notification has been automatically generated.\n\n"
                                       "This message confirms that %s has viewed the following document:\n\n"
                                       "Document name: %s\n"
                                       "Document folder: %s\n"
                                       "Version ID receipt requested: %d\n"
                                       "Version ID viewed: %d\n\n"
                                       "This event occured: %s.\n";

inline constexpr char kLockCaption[] = "Vellumcrest - Lock Information";
inline constexpr char kLockedByOther[] = "Locked by:\n\n  %s\n\nLocked at:\n\n  %s";
inline constexpr char kLockedByMe[] = "Locked by:\n\n  %s (%s) \n\nLocked at:\n\n  %s";
inline constexpr char kLockedHere[] = "locally";
inline constexpr char kLockedElsewhere[] = "not locally";

} // namespace vc::documents::private_data
