#pragma once
// The user list's row menu (menu 54, "&User Right Button"): New Chat,
// Compose New Message, Sign Key and Fingerprint, with the pictures of
// toolbar strip 9 (registered by the main window).
#include "ui/components/menus/menu_resources.h"

namespace vc::users {

inline constexpr int kUserMenu = 54;
inline constexpr int kUserMenuToolbar = 9;

inline constexpr std::uint32_t kNewChatCommand = 61214;
inline constexpr std::uint32_t kNewMessageCommand = 32819;
inline constexpr std::uint32_t kSignKeyCommand = 32861;
inline constexpr std::uint32_t kFingerprintCommand = 32862;

MenuDescription UserMenuItems();

} // namespace vc::users
