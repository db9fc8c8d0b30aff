#pragma once
// What the two share-list dialogs share: their control ids, the three
// permission levels the user picks from, the trust pictograms of strip 31,
// and the rule that decides whether a user may join a share list.
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <optional>

class vellumcrest_user;

namespace vc::users {

// The share-list selection dialog (template 125).
inline constexpr int kShareListTemplate = 125;
inline constexpr int kIdSharePrompt = 1195;
inline constexpr int kIdShareGroupsBox = 1081;
inline constexpr int kIdShareUsersTree = 1042;
inline constexpr int kIdShowFlatList = 1394;
inline constexpr int kIdShowSelectedOnly = 1391;
inline constexpr int kIdShareTrustIcon = 1209;
inline constexpr int kIdShareTrustText = 1210;
inline constexpr int kIdShareTrustCaption = 1491;
inline constexpr int kIdConfirmAndAdd = 1488;
inline constexpr int kIdShareDetails = 32806;
inline constexpr int kIdShareFingerprint = 32814;

// The share-group confirmation dialog (template 121).
inline constexpr int kConfirmShareTemplate = 121;
inline constexpr int kIdConfirmMembersList = 1130;
inline constexpr int kIdConfirmVerify = 1552;
inline constexpr int kIdConfirmPermission = 1141;
inline constexpr int kIdConfirmSelectAll = 1049;
inline constexpr int kIdConfirmSelectNone = 1050;

// The placements and the column widths, under "Dialog Settings".
inline constexpr const char* kShareListPlacementEntry = "Message Share List Dialog";
inline constexpr const char* kConfirmSharePlacementEntry = "Confirm Share Dialog";

// The caption of these dialogs' messages.
inline constexpr const char* kShareListMessageCaption = "Vellumcrest";

// One permission level of the share lists: its text, its word and the
// command of its menu item.
struct PermissionLevel
{
    const char* text;
    std::int32_t word;
    std::uint32_t command;
};
inline constexpr PermissionLevel kPermissionLevels[] = {
    {"Reader", 1, 32853},
    {"Author", 499, 32854},
    {"Manager", 4095, 32855},
};

// The level whose word has the same low 29 bits; none for any other word.
std::optional<PermissionLevel> LevelOfWord(std::int32_t word);
std::optional<PermissionLevel> LevelOfCommand(std::uint32_t command);
// The level's text, or the users tree's text for any other word.
QString PermissionText(std::int32_t word);

// The pictogram of a trust level (1 to 3) from strip 31 with its magenta
// made transparent; none for Unknown (0) and any other level.
std::optional<int> TrustImageOfLevel(std::int32_t level);
QPixmap TrustPixmap(int image);

// A user may join a share list when enabled, with a newest key set that is
// filled in and has not expired under the policy's key lifetime in months
// (-1: keys never expire).
bool MayJoinShareList(const vellumcrest_user& user, std::int32_t key_expiry_months);

} // namespace vc::users
