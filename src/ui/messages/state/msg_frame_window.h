#pragma once
// What the messages state needs of an open message window: its frame
// number, whether it composes or views, and the content of a compose window
// (saved with the state when the session ends before it was sent).
struct ComposeMsgInfo;

class MsgFrameWindow
{
public:
    virtual ~MsgFrameWindow() = default;

    // The number its MsgFrameInfo carries.
    virtual int GetFrameNumber() const = 0;
    virtual bool IsComposeFrame() const = 0;
    // A compose window whose subject or text is not empty.
    virtual bool HasContent() const = 0;
    // Only for a compose window. A window still sending gives its text with
    // the possibly-sent line above it (ComposeMsgInfo::MarkPossiblySent).
    virtual void GetComposeMsgInfo(ComposeMsgInfo& info) const = 0;
    // The session's idle lockout over the window; the window that draws
    // itself fills these.
    virtual void SetLockout(bool /*locked_out*/) {}
    // The session ends: the window closes for good.
    virtual void DestroyFrame() {}
};
