// A message window's commands (menu, toolbar, To: button), their enabling,
// the keyboard and the refused attachments.
#include "ui/components/commands/edit_commands.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/secure_input/no_key_log_edit.h"
#include "ui/components/shell/f1_key.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/msg_lockout_view.h"
#include "ui/messages/window/msg_main_frame.h"
#include "ui/messages/window/msg_window_resources.h"
#include "ui/shell/ports/messages_area.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QToolBar>

#include <unordered_map>

namespace {

using namespace vc::messages;

// UpdateCommandStates enables or disables these commands' menu items and toolbar buttons.
// kToCommand has a rule in IsCommandEnabled but is not listed, so a focus or clipboard change
// leaves its control alone.
constexpr std::uint32_t kMsgWindowCommands[] = {kSendCommand,       kCloseCommand,   kReplyToSenderCommand,
                                                kReplyToAllCommand, kForwardCommand, kUndoCommand,
                                                kCutCommand,        kCopyCommand,    kPasteCommand,
                                                kSelectAllCommand,  kToolbarCommand, kHelpTopicsCommand};

// One local file among the URLs is enough. Dragged text or web links give false, and the event
// goes on to the control under the pointer.
bool MsgDropHasLocalFiles(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return false;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return true;
    }
    return false;
}

} // namespace

// Callers must expect null: IsCommandEnabled then finds neither a line nor a text editor, and
// EditCommand can still fall back to the body.
QWidget* CMsgMainFrame::FocusedControl() const
{
    // The window's own focus, also while another window is active.
    QWidget* focused = focusWidget();
    return focused != nullptr && focused->window() == this ? focused : nullptr;
}

// Gives the state shown in the menu and toolbar. It does not guard the commands: OnCommand runs
// without asking it, and of the handlers here only ReplyOrForward does.
bool CMsgMainFrame::IsCommandEnabled(std::uint32_t command_id) const
{
    const bool compose = IsComposeFrame();
    const bool free = !locked_ && !sending_;
    QWidget* focused = FocusedControl();
    const auto* line = qobject_cast<const QLineEdit*>(focused);
    const auto* text = qobject_cast<const QTextEdit*>(focused);
    switch (command_id) {
    case kSendCommand:
        return compose && free;
    case kCloseCommand:
    case kSelectAllCommand:
        return free;
    case kReplyToSenderCommand:
    case kReplyToAllCommand:
    case kForwardCommand:
        // The order matters: the null test on the controller protects the two calls after it.
        return !compose && !locked_ && info_->Controller != nullptr && info_->Controller->HasStateObject() &&
               info_->Controller->IsSessionOnline();
    // Undo and Paste change text and so need a compose window; Copy and Cut share a rule that
    // needs only a selection, so a selection in a view's body enables both.
    case kUndoCommand:
        return compose && free &&
               ((line != nullptr && line->isUndoAvailable()) ||
                (text != nullptr && text->document()->isUndoAvailable()));
    case kCutCommand:
    case kCopyCommand:
        return free && ((line != nullptr && line->hasSelectedText()) ||
                        (text != nullptr && text->textCursor().hasSelection()));
    case kPasteCommand:
        // Asks the body whichever control has the focus, so the answer is the same with the cursor
        // in the recipients field.
        return compose && free && body_ != nullptr && body_->Body() != nullptr && body_->Body()->canPaste();
    case kToCommand:
        return bar_ != nullptr && !bar_->IsLocked();
    // The toolbar and help commands land here and stay enabled even while the window is locked or
    // sending.
    default:
        return true;
    }
}

// Brings the menu and toolbar in line with IsCommandEnabled. MsgWindowEvents calls it on focus and
// clipboard changes and ToggleToolBar after a change of the bar, so it must stay cheap and must do
// nothing once the window is destroyed.
void CMsgMainFrame::UpdateCommandStates()
{
    if (menu_ == nullptr || destroyed_)
        return;
    // One walk of the menus and the bar for all the commands: this runs on
    // every focus and clipboard change.
    const std::unordered_map<std::uint32_t, QAction*> menu_items = menu_->FirstItemOfEachCommand();
    // A multimap, because two buttons may carry the same command and both must follow it. An
    // action without data is filed under 0.
    std::unordered_multimap<std::uint32_t, QAction*> bar_items;
    if (tool_bar_ != nullptr)
        for (QAction* action : tool_bar_->actions())
            bar_items.emplace(action->data().toUInt(), action);
    for (const std::uint32_t command : kMsgWindowCommands) {
        const bool enabled = IsCommandEnabled(command);
        if (const auto item = menu_items.find(command); item != menu_items.end())
            item->second->setEnabled(enabled);
        const auto [first, last] = bar_items.equal_range(command);
        for (auto button = first; button != last; ++button)
            button->second->setEnabled(enabled);
    }
    const auto toolbar_item = menu_items.find(kToolbarCommand);
    if (QAction* toolbar = toolbar_item == menu_items.end() ? nullptr : toolbar_item->second;
        toolbar != nullptr && tool_bar_ != nullptr) {
        toolbar->setCheckable(true);
        // While locked the bar itself is hidden, so the check mark shows the remembered state
        // instead. isHidden tells whether the bar was hidden explicitly; isVisible would also be
        // false for a bar whose window is not on screen yet.
        toolbar->setChecked(locked_ ? toolbar_visible_before_lock_ : !tool_bar_->isHidden());
    }
}

// True means the command belongs to this window, even when its handler then does nothing, for
// example Undo while locked. False is returned for an unknown id only.
bool CMsgMainFrame::OnCommand(std::uint32_t command_id)
{
    switch (command_id) {
    case kSendCommand:
        if (!sending_)
            ValidateAndSend();
        return true;
    case kCloseCommand:
        Close();
        return true;
    case kReplyToSenderCommand:
    case kReplyToAllCommand:
    case kForwardCommand:
        ReplyOrForward(command_id);
        return true;
    case kUndoCommand:
    case kCutCommand:
    case kCopyCommand:
    case kPasteCommand:
    case kSelectAllCommand:
        EditCommand(command_id);
        return true;
    case kToolbarCommand:
        ToggleToolBar();
        return true;
    case kHelpTopicsCommand:
        OpenHelpTopic(this, ProgramUsersGuide(), HelpTopic::Messages, &services_.prompter);
        return true;
    case kToCommand:
        RecipientsDialog();
        return true;
    case kAddAttachmentCommand:
    case kSaveAttachmentCommand:
    case kAttachmentListCommand:
        RefuseAttachments(QStringLiteral("Vellumcrest - Message"));
        return true;
    default:
        return false;
    }
}

// A disabled command ends here, before the window is given up, so a view whose session is offline
// stays open.
void CMsgMainFrame::ReplyOrForward(std::uint32_t command_id)
{
    if (destroyed_ || !IsCommandEnabled(command_id))
        return;
    // The message id and the area are copied out first: after DestroyFrame neither this window nor
    // its record may be relied on, and the rest of the method uses local values only.
    const std::int64_t viewed = info_->ViewedMessageId;
    vc::shell::MessagesArea* const area = services_.messages_area;
    // The view window goes first: the reply opens in its place.
    DestroyFrame();
    if (area == nullptr)
        return;
    if (command_id == kForwardCommand)
        area->ForwardMessage(viewed);
    else
        area->ReplyMessage(viewed, command_id == kReplyToAllCommand);
}

void CMsgMainFrame::ToggleToolBar()
{
    if (tool_bar_ == nullptr)
        return;
    // The bar must stay hidden while locked, so the toggle flips the remembered state: true
    // becomes false, the menu's check mark goes, and nothing appears on screen.
    if (locked_)
        toolbar_visible_before_lock_ = !toolbar_visible_before_lock_;
    else
        tool_bar_->setVisible(tool_bar_->isHidden());
    UpdateCommandStates();
}

// Shared by the menu, the toolbar and the Ctrl keys, which is why the lock and sending test stands
// here and not in the callers.
void CMsgMainFrame::EditCommand(std::uint32_t command_id)
{
    if (locked_ || sending_)
        return;
    // Tells RunEditCommand whether the window edits its text or just shows it.
    const EditCommandWindow window =
        IsComposeFrame() ? EditCommandWindow::Editing : EditCommandWindow::Showing;
    if (RunEditCommand(FocusedControl(), command_id, window))
        return;
    // Reached when the focused control did not take the command. Select All then still has a
    // sensible target, the body; the other edit commands end without effect.
    if (command_id == kSelectAllCommand && body_ != nullptr && body_->Body() != nullptr)
        body_->Body()->selectAll();
}

void CMsgMainFrame::RefuseAttachments(const QString& caption)
{
    services_.prompter.Prompt(this, QStringLiteral("Sorry, attachments aren't supported yet."), caption,
                              PromptIcon::Information, PromptButtons::Ok);
}

// True swallows the key, so the focused control never sees it; false lets the control handle it as
// usual.
bool CMsgMainFrame::OnKeyPress(QKeyEvent& event)
{
    if (IsPlainF1KeyDown(event))
        return true;
    // Other flags are dropped so that the exact comparisons below hold: Enter on the number pad
    // also carries the keypad flag, and Ctrl with it would otherwise not equal ControlModifier.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event.key();
    const bool compose = IsComposeFrame();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (!compose || bar_ == nullptr || body_ == nullptr)
            return false;
        QWidget* focused = FocusedControl();
        // Shift+Tab normally arrives as Key_Backtab, but a Tab with the Shift flag counts as
        // backwards too.
        const bool back = key == Qt::Key_Backtab || modifiers.testFlag(Qt::ShiftModifier);
        // Just two moves are made here, subject to body and back. Any other Tab, such as a plain
        // one in the body, goes to the focused control.
        if (!back && focused == bar_->Subject()) {
            body_->Body()->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (back && focused == body_->Body()) {
            bar_->Subject()->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        Close();
        return true;
    }
    // Shift is ignored for S but not for Enter: Alt+Shift+S sends, Ctrl+Shift+Enter does not.
    // Ctrl+Alt+S does not send either, since Ctrl remains after Shift is masked out.
    const bool send_key =
        ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::ControlModifier) ||
        (key == Qt::Key_S && (modifiers & ~Qt::ShiftModifier) == Qt::AltModifier);
    if (send_key) {
        // Swallowed everywhere, so that a view's body never takes the line break.
        if (compose && !sending_)
            ValidateAndSend();
        return true;
    }
    // Ctrl must be the sole modifier, so Ctrl+Shift+Z, for example, passes to the control.
    if (modifiers != Qt::ControlModifier)
        return false;
    // These keys are taken even when EditCommand refuses them, so a locked or sending window does
    // not let the control run its own version.
    switch (key) {
    case Qt::Key_A:
        EditCommand(kSelectAllCommand);
        return true;
    case Qt::Key_C:
        EditCommand(kCopyCommand);
        return true;
    case Qt::Key_V:
        EditCommand(kPasteCommand);
        return true;
    case Qt::Key_X:
        EditCommand(kCutCommand);
        return true;
    case Qt::Key_Z:
        EditCommand(kUndoCommand);
        return true;
    default:
        return false;
    }
}

bool CMsgMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize && lockout_ != nullptr) {
        lockout_->setGeometry(client_->rect());
        if (lockout_->isVisibleTo(client_))
            lockout_->update();
    }
    // The resize is watched, not consumed: the base class still decides what becomes of the event.
    return VellumcrestFrameWnd::eventFilter(watched, event);
}

// Called by MsgWindowEvents for key, drag and drop events whose target lies in this window.
bool CMsgMainFrame::OnWindowEvent(QEvent& event)
{
    if (destroyed_)
        return false;
    switch (event.type()) {
    case QEvent::KeyPress:
        return OnKeyPress(static_cast<QKeyEvent&>(event));
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // The drag must be accepted although the files will be refused, because Qt delivers no
        // Drop for a drag nobody accepted. The cast holds for all three event types: drag enter
        // and drag move events derive from QDropEvent.
        if (IsComposeFrame() && MsgDropHasLocalFiles(static_cast<QDropEvent&>(event).mimeData())) {
            static_cast<QDropEvent&>(event).acceptProposedAction();
            return true;
        }
        return false;
    case QEvent::Drop:
        if (IsComposeFrame() && MsgDropHasLocalFiles(static_cast<QDropEvent&>(event).mimeData())) {
            static_cast<QDropEvent&>(event).acceptProposedAction();
            RefuseAttachments(QStringLiteral("Vellumcrest"));
            return true;
        }
        return false;
    default:
        return false;
    }
}
