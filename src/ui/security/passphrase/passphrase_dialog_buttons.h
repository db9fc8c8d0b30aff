#pragma once
// The button row the pass-phrase dialogs end with: OK (the default), Cancel
// and Help, to the right. OK and Cancel end the dialog through its OnOK and
// OnCancel; Help opens the security policy topic.
class Dialog;
class Prompter;
class QHBoxLayout;
class QPushButton;

namespace vc::security {

// The help button's control id in both dialogs.
inline constexpr int kPassphraseHelpButtonId = 57670;

// `ok` is the dialog's own (it may keep it to enable it); Cancel and Help
// are made here.
QHBoxLayout* AddPassphraseButtonRow(Dialog& dialog, QPushButton& ok, Prompter& prompter);

} // namespace vc::security
