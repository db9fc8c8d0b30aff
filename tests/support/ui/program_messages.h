#pragma once
// What a person does in the messages area and the chat windows of the real
// program, beside what ProgramPerson does in the documents pane: the messages
// pane's filters and rows, the compose window of a new message and the chat
// window with its transcript. Plain code, shared by the two-person messages
// test and its benchmark; it answers with results and leaves the checking to
// its caller.
#include "app/main_frame_wiring.h"
#include "support/ui/program_person.h"
#include "support/ui/wait_until.h"
#include "ui/chat/panes/chat_text_field.h"
#include "ui/chat/panes/compose_pane.h"
#include "ui/chat/panes/log_pane.h"
#include "ui/chat/window/chat_frame.h"
#include "ui/components/list/vellum_list_ctrl.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/pane/msg_list_view.h"
#include "ui/messages/pane/msg_view.h"
#include "ui/messages/window/msg_main_frame.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QToolBar>

#include <cstdint>
#include <string>
#include <vector>

namespace vc::test {

inline constexpr int kNewMessageCommand = 32819;
inline constexpr int kMessageDeleteCommand = 32827;
inline constexpr int kEmptyDeletedMessagesCommand = 32846;
inline constexpr int kMarkAllMessagesReadCommand = 32833;
inline constexpr int kNewChatCommand = 32780;
inline constexpr int kViewMessageCommand = 32818;
inline constexpr int kFlagMessageCommand = 32834;

// The person's filter tree (null before the panes are placed).
inline shell::CHostTreeView* FilterTreeOf(const ProgramPerson& person)
{
    shell::CHostView* host = person.wiring().Panes().HostView();
    return host != nullptr ? host->TreeView() : nullptr;
}

inline bool InMessageFilter(const ProgramPerson& person, std::int64_t id, std::uint32_t filter)
{
    const shell::CHostTreeView* tree = FilterTreeOf(person);
    return tree != nullptr && tree->IsObjIDInFilter(id, filter);
}

inline std::vector<std::int64_t> MessagesInFilter(const ProgramPerson& person, std::uint32_t filter)
{
    std::vector<std::int64_t> ids;
    if (const shell::CHostTreeView* tree = FilterTreeOf(person))
        tree->GetObjIDsInFilter(filter, ids, false);
    return ids;
}

// The person clicks the filter in the tree: the messages pane shows it.
inline void ShowMessageFilter(const ProgramPerson& person, std::uint32_t filter)
{
    person.wiring().Central().SetFilter(filter);
}

inline messages::CMsgView* MessagesPaneOf(const ProgramPerson& person)
{
    return person.wiring().Panes().MessagesPane();
}

// The message's text in a column of its row in the pane ("(no row)" when the
// pane shows none for it).
inline std::string MessageRowText(const ProgramPerson& person, std::int64_t id, int column)
{
    messages::CMsgView* pane = MessagesPaneOf(person);
    if (pane == nullptr)
        return "(no pane)";
    messages::CMsgListView& list = pane->ListView();
    const int row = list.FindRowOf(id);
    return row >= 0 ? list.GetListCtrl().GetItemText(row, column) : "(no row)";
}

// The message's row selected as a click selects it, once the pane shows it.
inline bool SelectMessageRow(const ProgramPerson& person, std::int64_t id)
{
    messages::CMsgView* pane = MessagesPaneOf(person);
    if (pane == nullptr || !WaitUntil([&] { return pane->HasRow(id); }, kProgramWait))
        return false;
    pane->SelectOnlyRow(id);
    return pane->SelectedCount() == 1;
}

// The open compose window of the program's messages (null when none).
inline CMsgMainFrame* OpenComposeWindowNow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<CMsgMainFrame*>(widget);
            window != nullptr && window->isVisible() && window->IsComposeFrame())
            return window;
    return nullptr;
}

// The open compose window, once it shows.
inline CMsgMainFrame* OpenComposeWindow()
{
    CMsgMainFrame* found = nullptr;
    WaitUntil([&] { return (found = OpenComposeWindowNow()) != nullptr; }, kProgramWait);
    return found;
}

// The open view window of the message (null when none).
inline CMsgMainFrame* OpenViewWindowNow(std::int64_t id)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<CMsgMainFrame*>(widget); window != nullptr && window->isVisible() &&
                                                                 !window->IsComposeFrame() &&
                                                                 window->FrameInfo().ViewedMessageId == id)
            return window;
    return nullptr;
}

inline CMsgMainFrame* OpenViewWindow(std::int64_t id)
{
    CMsgMainFrame* found = nullptr;
    WaitUntil([&] { return (found = OpenViewWindowNow(id)) != nullptr; }, kProgramWait);
    return found;
}

// The button of the message window's toolbar that runs the command (null
// when the toolbar has none).
inline QAction* ToolbarActionOf(const CMsgMainFrame& window, std::uint32_t command)
{
    if (window.ToolBar() == nullptr)
        return nullptr;
    for (QAction* action : window.ToolBar()->actions())
        if (!action->isSeparator() && action->data().toUInt() == command)
            return action;
    return nullptr;
}

// The person's open chat window (its title names the user), or null.
inline CChatFrame* ChatWindowOf(const ProgramPerson& person)
{
    const QString title = QStringLiteral("Vellumcrest Chat - %1 - ").arg(QString::fromStdString(person.user));
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<CChatFrame*>(widget);
            window != nullptr && window->isVisible() && window->windowTitle().startsWith(title))
            return window;
    return nullptr;
}

inline CChatFrame* WaitForChatWindow(const ProgramPerson& person)
{
    CChatFrame* found = nullptr;
    WaitUntil([&] { return (found = ChatWindowOf(person)) != nullptr; }, kProgramWait);
    return found;
}

// The chat's transcript as the person reads it.
inline QString ChatTranscript(const CChatFrame& window)
{
    return window.LogPane() != nullptr ? window.LogPane()->Control()->toPlainText() : QString();
}

// A line typed into the chat's compose field and sent with its Send button;
// false when the field did not take it (the send refused).
inline bool SayInChat(CChatFrame& window, const QString& line)
{
    CComposePane* compose = window.ComposePane();
    if (compose == nullptr)
        return false;
    compose->Field()->setPlainText(line);
    compose->SendButton()->click();
    return compose->Field()->toPlainText().isEmpty();
}

} // namespace vc::test
