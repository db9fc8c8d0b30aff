#pragma once
// What the messages controller needs of a compose window beyond what the
// state knows of every message window: its record, its loading and first
// showing, and its sending state. A window that the factory built and that
// loaded owns itself from then on; DestroyFrame is its end (it leaves the
// state's map there).
//
// A compose window may also be built ahead, before there is a message for
// it: BuildPanes makes what every compose window has and nothing of a
// message, and the window waits hidden, unregistered and owned by whoever
// built it until AdoptRecord gives it its record and MyLoadFrame fills it.
#include "ui/messages/state/compose_msg_info.h"
#include "ui/messages/state/msg_frame_info.h"
#include "ui/messages/state/msg_frame_window.h"

#include <functional>
#include <memory>

class MsgComposeFrame : public MsgFrameWindow
{
public:
    virtual MsgFrameInfo& FrameInfo() = 0;
    // Builds the panes of a compose window without filling, showing or
    // registering anything; false when it could not.
    virtual bool BuildPanes() = 0;
    // The record of the message a window built ahead opens with, in place of
    // the blank one it was built around; before MyLoadFrame.
    virtual void AdoptRecord(std::unique_ptr<MsgFrameInfo> info) = 0;
    // Builds the window's panes (unless BuildPanes did) and fills them from
    // the record; false when it could not.
    virtual bool MyLoadFrame() = 0;
    // Shows and paints the window for the first time.
    virtual void ShowFirstTime() = 0;
    // The sending state (fields and body disabled, the window cannot be
    // closed) or, with false, back to editing with the content kept.
    virtual void SetSending(bool sending) = 0;
    virtual bool IsSending() const = 0;
};

// Builds a compose window around the record it then owns.
using ComposeFrameFactory = std::function<std::unique_ptr<MsgComposeFrame>(std::unique_ptr<MsgFrameInfo>)>;
