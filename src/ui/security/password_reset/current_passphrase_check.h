#pragma once
// Asks the signed-in user for the current pass phrase again before a
// sensitive dialog opens: 1 go on, 2 cancelled, -2 the session ended under it.
class QWidget;

namespace vc::security {

class SecuritySession;

int AskCurrentPassphraseAgain(SecuritySession& session, QWidget* parent);

} // namespace vc::security
