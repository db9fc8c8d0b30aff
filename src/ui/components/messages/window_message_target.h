#pragma once
// The engine's posting interface over posted Qt events, so that engine
// threads reach a window through ThrottledPostMessage unchanged. Qt's event
// queue has no size limit, so a post is never refused; the retry rule of
// ThrottledPostMessage therefore never waits here.
//
// The receiver must outlive every thread that may still post to it: the
// window that owns this target stops the engine's callbacks before it goes.
#include "engine/foundation/threading/vellumcrest_message_posting.h"

class QObject;

class WindowMessageTarget : public MessageTarget
{
public:
    explicit WindowMessageTarget(QObject* receiver);

    bool post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second) override;
    QObject* receiver() const { return receiver_; }

private:
    QObject* receiver_;
};
