#pragma once
// At most one compose window built ahead of New: hidden, unfilled and owned
// here, so that New only fills and shows it. It is made on the event loop's
// next turn after it was asked for (after a send, while the office works on
// the message), holds nothing of a message, is unknown to the messages
// state and to the window events, and goes with this holder.
#include "ui/messages/compose/msg_compose_frame.h"

#include <QObject>

#include <functional>
#include <memory>

class SpareComposeFrame
{
public:
    // A compose window built ahead, or null when now is not the time for it
    // or it could not be built.
    using Maker = std::function<std::unique_ptr<MsgComposeFrame>()>;

    explicit SpareComposeFrame(Maker make);
    ~SpareComposeFrame();
    SpareComposeFrame(const SpareComposeFrame&) = delete;
    SpareComposeFrame& operator=(const SpareComposeFrame&) = delete;

    // Asks the maker at the event loop's next turn, unless a spare waits or
    // is asked for already.
    void MakeSoon();
    // The spare, or null when none waits; the next one only after MakeSoon.
    std::unique_ptr<MsgComposeFrame> Take();
    // The spare and the asking for one are gone.
    void Drop();

private:
    void Make();

    Maker make_;
    std::unique_ptr<MsgComposeFrame> spare_;
    bool asked_ = false;
    // The receiver of the posted call: its calls go with it, so a holder
    // that went makes nothing.
    QObject turn_;
};
