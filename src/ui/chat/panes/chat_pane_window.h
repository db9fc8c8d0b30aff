#pragma once
// What the panes of a chat window ask of the window: sending the typed line,
// telling the others that the user types, and keeping the row heights the
// user set when a pane changes size. The chat window implements it.
#include <QString>

class ChatPaneWindow
{
public:
    // True when the line went to the chat; the compose field then empties.
    virtual bool Send(const QString& text) = 0;
    virtual void Typing() = 0;
    virtual void RecordRowHeights() = 0;

protected:
    ChatPaneWindow() = default;
    ChatPaneWindow(const ChatPaneWindow&) = default;
    ChatPaneWindow& operator=(const ChatPaneWindow&) = default;
    ~ChatPaneWindow() = default;
};
