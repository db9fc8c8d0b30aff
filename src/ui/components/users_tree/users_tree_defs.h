#pragma once
// The values the users tree shares with the dialogs that own it: what an
// item's data says about its kind, the icons, the check states, the
// permission levels with their two flag bits, the message that tells the
// owner about a change, and the command ids of the two context menus.
#include <cstdint>

namespace users_tree {

// Item data: a user item carries its vellumcrest_user record (above 0);
// folders and the top item carry one of these.
inline constexpr std::intptr_t kSubsectionItem = -1;
inline constexpr std::intptr_t kSectionItem = -2;
inline constexpr std::intptr_t kSectionTopItem = -3; // the top when the tree shows one section
inline constexpr std::intptr_t kOfficeTopItem = -4;  // the top of the whole office

// Icons of the normal image list.
inline constexpr int kIconGoldKey = 0;
inline constexpr int kIconNoKey = 1;
inline constexpr int kIconPeople = 2;
inline constexpr int kIconTwoKeys = 3;
inline constexpr int kIconGreyKey = 4;
inline constexpr int kIconFolder = 5;
inline constexpr int kIconCount = 6;

// Check states, the state-image index of an item.
inline constexpr int kCheckNone = 0;
inline constexpr int kCheckOff = 1;
inline constexpr int kCheckPartly = 2;
inline constexpr int kCheckOn = 3;
inline constexpr int kCheckFixed = 4;

// Permission levels and the flags that travel with them.
inline constexpr std::int32_t kReader = 1;
inline constexpr std::int32_t kAuthor = 499;
inline constexpr std::int32_t kManager = 4095;
inline constexpr std::int32_t kOrBetterFlag = 0x20000000;
inline constexpr std::int32_t kPartialFlag = 0x40000000;
inline constexpr std::int32_t kLevelFlags = kOrBetterFlag | kPartialFlag;

// Posted to the owner (both words 0) after every change made by input.
inline constexpr std::uint32_t kTreeChangedMessage = 2025;

// The share-list menu.
inline constexpr std::uint32_t kCommandReader = 32853;
inline constexpr std::uint32_t kCommandAuthor = 32854;
inline constexpr std::uint32_t kCommandManager = 32855;
inline constexpr std::uint32_t kCommandDetails = 32806;
inline constexpr std::uint32_t kCommandFingerprint = 32814;
// The user-manager menu; its owner handles all of them.
inline constexpr std::uint32_t kCommandNewUser = 32799;
inline constexpr std::uint32_t kCommandNewSection = 32800;
inline constexpr std::uint32_t kCommandNewSubsection = 32801;
inline constexpr std::uint32_t kCommandEdit = 1276;
inline constexpr std::uint32_t kCommandDelete = 1020;

inline constexpr const char* kMessageCaption = "Vellumcrest";

} // namespace users_tree
