#pragma once
// The user's "E-mail Transport" option: 0 the desktop's mail program, 1 the
// program's own SMTP client. The value comes from the settings file, so any
// other value is read as 0 and logged.
#include <cstdint>

namespace vc::mail {

enum class EmailTransport : std::int32_t { kMailProgram = 0, kSmtp = 1 };

// `reader` names the caller in the log line.
EmailTransport ReadEmailTransport(std::int32_t stored, const char* reader);

} // namespace vc::mail
