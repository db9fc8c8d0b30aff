#pragma once
// A window that records every numbered message it receives, in order, with a
// target that engine code can post to (ThrottledPostMessage).
#include "ui/components/messages/window_message_target.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vc::test {

struct RecordedMessage
{
    std::uint32_t number;
    std::uintptr_t first;
    std::intptr_t second;
    bool had_payload;
};

class MessageRecorder : public QObject
{
    Q_OBJECT

public:
    MessageRecorder();

    MessageTarget* target() { return &target_; }
    const std::vector<RecordedMessage>& messages() const { return messages_; }
    // Runs the event loop until count messages have arrived.
    bool WaitForCount(std::size_t count, int timeout_milliseconds = 5000);

protected:
    void customEvent(QEvent* event) override;

private:
    WindowMessageTarget target_;
    std::vector<RecordedMessage> messages_;
};

} // namespace vc::test
