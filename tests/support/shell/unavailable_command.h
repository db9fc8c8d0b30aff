#pragma once
// The answer a test's stand-in gives for a command it does not carry out:
// the user is told "This command is not available in this version." and it
// answers Cancel. The program itself has no such command left.
#include "ui/components/ports/prompter.h"
#include "ui/shell/ports/port_results.h"

#include <QString>

class QWidget;

namespace vc::shell {

inline constexpr const char* kUnavailableCommandText = "This command is not available in this version.";

// Shows the text and answers kResultCancel.
inline int ShowUnavailable(Prompter& prompter, QWidget* parent)
{
    prompter.Prompt(parent, QString::fromLatin1(kUnavailableCommandText), QStringLiteral("Vellumcrest"),
                    PromptIcon::Information, PromptButtons::Ok);
    return kResultCancel;
}

} // namespace vc::shell
