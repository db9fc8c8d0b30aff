#pragma once
// The answer of a command whose dialog has not landed yet: the user is told
// "This command is not available in this version." and it answers Cancel.
#include "ui/components/ports/prompter.h"
#include "ui/shell/ports/port_results.h"

class QWidget;

namespace vc::shell {

inline constexpr const char* kUnavailableCommandText = "This command is not available in this version.";

// Shows the text and answers kResultCancel.
int ShowUnavailable(Prompter& prompter, QWidget* parent);

} // namespace vc::shell
