#pragma once
// What Remove Local Copy, Delete, Restore and Empty Deleted say, and the
// parts of a document's information each of them reads.
#include "engine/objects/snapshots/vellumcrest_object_info.h"

#include <cstdint>

namespace vc::documents::deletion {

// The codes whose sub-folder questions the commands ask.
inline constexpr int kRemoveLocalCopyCode = 39;
inline constexpr int kDeleteCode = 51;
// The documents marked for deletion.
inline constexpr std::uint32_t kDeletedFilter = 108;

// Marking and restoring read the hidden mark and whether the document is
// checked out here; deleting reads the lock of whom the user may not
// remove, and the name it asks about.
inline constexpr std::uint32_t kHiddenFetchMask =
    vellumcrest_object_info::kPrivateData | vellumcrest_object_info::kLock;
inline constexpr std::uint32_t kDeleteAskFetchMask =
    vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kVersionSummary;

// The spelling of the two questions is their own.
inline constexpr char kRemoveLocalCopyOne[] = "Are you sure want to remove the local copy of this document?";
inline constexpr char kRemoveLocalCopySeveral[] =
    "Are you sure want to remove the local copies of these %d documents?";
inline constexpr char kLocalCopyRemovalComplete[] = "Local copy removal complete";

inline constexpr char kUnshareLockedOne[] =
    "This document is locked by another user and so cannot be unshared at this time.";
inline constexpr char kUnshareLockedSeveral[] =
    "One or more of these documents is locked by another user and so cannot be unshared at this time.";
inline constexpr char kDeleteStart[] = "Deleting %d document%s...";
inline constexpr char kDeleteEach[] = "Deleting %s...";
inline constexpr char kDeleteComplete[] = "Document%s deleted";
inline constexpr char kUnshareStart[] = "Unsharing %d document%s...";
inline constexpr char kUnshareEach[] = "Unsharing %s...";
inline constexpr char kUnshareComplete[] = "Document%s unshared";

inline constexpr char kDocumentVanished[] = "One of the documents you have selected no longer exists.";
inline constexpr char kCannotMarkLocked[] = "You cannot mark documents for deletion which you have locked.";
inline constexpr char kMarkStart[] = "Marking %d document%s for delete...";
inline constexpr char kMarkComplete[] = "Mark-for-delete complete";
inline constexpr char kRestoreStart[] = "Restoring %d deleted document%s...";
inline constexpr char kRestoreComplete[] = "Restore complete";

inline constexpr char kNothingToDestroy[] =
    "There are no documents that can be permanently destroyed at this time.";

} // namespace vc::documents::deletion
