#pragma once
// What the chat state sees of an open chat window: the window's own chat
// record, brought up to date by the controller before the state is stored.
// The chat window implements it; the state never owns a window.
struct ChatStateInfo;

class ChatStateFrame
{
public:
    virtual const ChatStateInfo& GetChatRecord() const = 0;

protected:
    ChatStateFrame() = default;
    ChatStateFrame(const ChatStateFrame&) = default;
    ChatStateFrame& operator=(const ChatStateFrame&) = default;
    ~ChatStateFrame() = default;
};
