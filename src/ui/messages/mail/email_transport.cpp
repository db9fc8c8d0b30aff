/*
 * Maps the stored number to a transport: 1 selects SMTP, 0 the mail program, and an unknown value
 * such as 7 also the mail program, after a log line.
 */
#include "ui/messages/mail/email_transport.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <string>

namespace vc::mail {

EmailTransport ReadEmailTransport(std::int32_t stored, const char* reader)
{
    if (stored == static_cast<std::int32_t>(EmailTransport::kSmtp))
        return EmailTransport::kSmtp;
    if (stored != static_cast<std::int32_t>(EmailTransport::kMailProgram))
        LogMessage(std::string(reader) + " - unknown E-mail Transport " + std::to_string(stored) +
                   ", the mail program is used");
    return EmailTransport::kMailProgram;
}

} // namespace vc::mail
