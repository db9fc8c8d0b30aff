#pragma once
// The message window's menus, toolbars and command ids. The compose window
// has menu 10 and toolbar 55, the view window menu 49 and toolbar 52; the
// menus take their 16 x 16 images from the strips 10 and 49, the toolbars
// show 44 x 32 buttons. The pictures are drawn by the program itself.
#include "ui/components/commands/edit_commands.h"

#include <QPixmap>
#include <QSize>

#include <cstdint>

namespace vc::messages {

inline constexpr int kComposeMenu = 10;
inline constexpr int kViewMenu = 49;
inline constexpr int kComposeToolbar = 55;
inline constexpr int kViewToolbar = 52;
// The menus' images (the same pictures, small).
inline constexpr int kComposeMenuImages = 10;
inline constexpr int kViewMenuImages = 49;
inline constexpr QSize kToolbarButtonSize{44, 32};
inline constexpr int kMenuImageSize = 16;

inline constexpr std::uint32_t kSendCommand = 32783;
inline constexpr std::uint32_t kCloseCommand = 32840;
inline constexpr std::uint32_t kReplyToSenderCommand = 32836;
inline constexpr std::uint32_t kReplyToAllCommand = 32837;
inline constexpr std::uint32_t kForwardCommand = 32838;
inline constexpr std::uint32_t kUndoCommand = kEditUndoCommand;
inline constexpr std::uint32_t kCutCommand = kEditCutCommand;
inline constexpr std::uint32_t kCopyCommand = kEditCopyCommand;
inline constexpr std::uint32_t kPasteCommand = kEditPasteCommand;
inline constexpr std::uint32_t kSelectAllCommand = kEditSelectAllCommand;
inline constexpr std::uint32_t kToolbarCommand = 59392;
inline constexpr std::uint32_t kHelpTopicsCommand = 57670;
inline constexpr std::uint32_t kToCommand = 1040;
// The attachment controls; none is part of the header bar.
inline constexpr std::uint32_t kAddAttachmentCommand = 1082;
inline constexpr std::uint32_t kSaveAttachmentCommand = 1014;
inline constexpr std::uint32_t kAttachmentListCommand = 1117;

// Registers the two menus and the four strips once; later calls do nothing.
void RegisterMsgWindowResources();

// The picture of a window command at a size; null for a command without one.
QPixmap DrawMsgWindowPicture(std::uint32_t command_id, QSize size);

} // namespace vc::messages
