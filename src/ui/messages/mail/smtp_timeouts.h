#pragma once
// How long the SMTP client waits for each step (RFC 5321 4.5.3.2); a step
// that passes its limit fails the send with "Socket Error". The steps'
// limits add up to most of an hour, so the whole send has a limit of its own
// too, which ends any wait that would pass it. Tests set them lower.
#include <chrono>

namespace vc::mail {

// A send that has not ended by then will not: the server is too slow to wait for.
inline constexpr std::chrono::milliseconds kSmtpWholeSendLimit = std::chrono::minutes(10);

struct SmtpTimeouts
{
    std::chrono::milliseconds connect = std::chrono::seconds(60);
    std::chrono::milliseconds greeting = std::chrono::minutes(5);
    // HELO, RSET and QUIT, which the RFC leaves open.
    std::chrono::milliseconds command = std::chrono::minutes(5);
    std::chrono::milliseconds mail = std::chrono::minutes(5);
    std::chrono::milliseconds recipient = std::chrono::minutes(5);
    std::chrono::milliseconds data_command = std::chrono::minutes(2);
    std::chrono::milliseconds data_block = std::chrono::minutes(3);
    std::chrono::milliseconds data_end = std::chrono::minutes(10);
    // Connect to QUIT, all steps together.
    std::chrono::milliseconds whole_send = kSmtpWholeSendLimit;
};

} // namespace vc::mail
