#pragma once
// Which session an engine answer belongs to. Request ids start afresh in
// every session, so an answer posted just before a session ended could meet
// a record of the next one with the same id. The main window's message
// target stamps each answer and notification (engine codes 17 to 45) with
// the session count as it posts, on the engine's thread; every start of the
// central interface advances the count; the dispatch drops an older stamp.
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "ui/components/messages/window_message.h"

#include <cstdint>
#include <optional>

class QObject;

namespace vc::shell {

// The count of the session now running (process-wide, from any thread).
std::uint32_t CurrentSessionStamp();
// A new session begins; answers stamped before are stale from now on.
void AdvanceSessionStamp();

// Whether the engine code is one the dispatch takes (17 to 31, 34 to 45).
bool IsStampedEngineCode(std::int32_t code);

class SessionStampPayload : public WindowMessagePayload
{
public:
    explicit SessionStampPayload(std::uint32_t session_stamp) : stamp(session_stamp) {}
    const std::uint32_t stamp;
};

// The stamp an engine message carries, or none (unstamped messages).
std::optional<std::uint32_t> SessionStampOf(const WindowMessageEvent& message);

// Posts like WindowMessageTarget, adding the current stamp to the engine
// codes the dispatch takes.
class SessionStampingTarget : public MessageTarget
{
public:
    explicit SessionStampingTarget(QObject* receiver);

    bool post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second) override;
    QObject* receiver() const { return receiver_; }

private:
    QObject* receiver_;
};

} // namespace vc::shell
