/*
 * Tells the user in a modal-style information prompt that the command is unavailable, then answers
 * as if they had cancelled.
 */
#include "ui/shell/ports/unavailable_dialogs.h"

#include "ui/shell/ports/port_results.h"

namespace vc::shell {

int ShowUnavailable(Prompter& prompter, QWidget* parent)
{
    prompter.Prompt(parent, QString::fromLatin1(kUnavailableCommandText), QStringLiteral("Vellumcrest"),
                    PromptIcon::Information, PromptButtons::Ok);
    return kResultCancel;
}

} // namespace vc::shell
