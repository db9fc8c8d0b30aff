/*
 * Holds plain constants and no logic. An id is told apart within its own dialog, not across
 * dialogs: 1042, 1394, 1391, 1141, 32806 and 32814 also stand in share_list_controls.h, under
 * other names because both headers share one namespace. A lookup by id therefore has to start from
 * the right dialog.
 */
#pragma once
// The control ids, texts and settings names of the share-groups dialog
// (template 72) and of its group-name prompt (template 92).

namespace vc::users {

// The share-groups dialog.
inline constexpr int kShareGroupsTemplate = 72;
inline constexpr int kIdGroupsUsersTree = 1042;
inline constexpr int kIdGroupsList = 1085;
inline constexpr int kIdGroupsFlatList = 1394;
inline constexpr int kIdGroupsSelectedOnly = 1391;
inline constexpr int kIdGroupPublic = 1115;
inline constexpr int kIdGroupPrivate = 1124;
inline constexpr int kIdGroupsBox = 1196;
inline constexpr int kIdGroupUsersBox = 1197;
inline constexpr int kIdGroupNew = 1009;
inline constexpr int kIdGroupEdit = 1276;
inline constexpr int kIdGroupDelete = 1020;
inline constexpr int kIdGroupSetPermission = 1141;
inline constexpr int kIdGroupDetails = 32806;
inline constexpr int kIdGroupFingerprint = 32814;
inline constexpr int kIdGroupsExport = 1397;
inline constexpr int kIdGroupsImport = 1398;
inline constexpr int kIdGroupsHelp = 57670;

inline constexpr const char* kShareGroupsCaption = "Vellumcrest - Share Groups";
// A key for stored settings rather than text to show: a placement saved under the old string is
// not found once the string changes.
inline constexpr const char* kShareGroupsPlacementEntry = "Share Groups Dialog";
inline constexpr const char* kShareGroupsMessageCaption = "Vellumcrest";
// Ends with a colon and an empty line and has no %1, so the user names have to be appended to it,
// unlike kRefusedMemberText, where the name is filled in.
inline constexpr const char* kDisabledMembersText =
    "The following users are disabled but are members of share groups.\n\nIf any changes are saved to the "
    "share groups, these members will be removed:\n\n";
inline constexpr const char* kDeleteGroupQuestion = "Are you sure you want to delete the selected item?";
inline constexpr const char* kDiscardChangesQuestion = "Are you sure you want to discard your changes?";

// The group-name prompt.
inline constexpr int kShareGroupNameTemplate = 92;
inline constexpr int kIdGroupNameLabel = 1105;
inline constexpr int kIdGroupNameField = 1023;

inline constexpr const char* kShareGroupNameCaption = "Share Groups";
inline constexpr const char* kInvalidGroupNameTitle = "Invalid Share Group Name";
inline constexpr const char* kEmptyGroupNameText = "Share group names cannot be empty";
inline constexpr const char* kTakenGroupNameText = "This share group names is already in use";
inline constexpr const char* kControlGroupNameText = "Share group names cannot contain control characters";

} // namespace vc::users
