#pragma once
// The modal windows of the session's life: the connect dialog, the two
// version dialogs and the warnings. Each answers the dialog's result
// (kIdOk, another result, or kKilledResult when the session's end closed it).
#include <QString>

namespace vc::shell {

struct connection_parameters;

class FrameSessionDialogs
{
public:
    virtual ~FrameSessionDialogs() = default;

    // On OK the profile holds the validated choice, pass phrase included.
    virtual int RunConnectDialog(connection_parameters& profile) = 0;
    // The server refuses this client version.
    virtual int RunInvalidVersionDialog() = 0;
    // A newer client version is offered; OK means "update now".
    virtual int RunUpdateVersionDialog() = 0;
    // The warning of the kind, unless the user or the policy hid it.
    virtual void ShowWarning(int kind) = 0;
};

} // namespace vc::shell
