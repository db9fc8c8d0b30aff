#pragma once
// What the messages controller needs of a compose window beyond what the
// state knows of every message window: its record, its loading and first
// showing, and its sending state. A window that the factory built and that
// loaded owns itself from then on; DestroyFrame is its end (it leaves the
// state's map there).
#include "ui/messages/state/compose_msg_info.h"
#include "ui/messages/state/msg_frame_info.h"
#include "ui/messages/state/msg_frame_window.h"

#include <functional>
#include <memory>

class MsgComposeFrame : public MsgFrameWindow
{
public:
    virtual MsgFrameInfo& FrameInfo() = 0;
    // Builds the window's panes; false when it could not.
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
