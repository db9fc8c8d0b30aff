#include "ui/security/password_reset/current_passphrase_check.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

namespace vc::security {

int AskCurrentPassphraseAgain(SecuritySession&, QWidget*)
{
    // Without a way to ask, a sensitive dialog does not open.
    LogMessage("AskCurrentPassphraseAgain: the password check is not available");
    return 2;
}

} // namespace vc::security
