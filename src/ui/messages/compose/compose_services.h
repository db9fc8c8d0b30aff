#pragma once
// What a message window uses of the program besides its record: the
// boxes, the key-signing and recipients dialogs, the messages area its
// replies go to, and the options it reads when it needs
// them (the office policy's key expiry, the user's completion and spelling
// choices).
#include <cstdint>
#include <functional>

class Prompter;
class QString;
class QWidget;

namespace vc::shell {
class AccountDialogs;
class MessagesArea;
class SecurityDialogs;
} // namespace vc::shell

struct ComposeServices
{
    Prompter& prompter;
    vc::shell::SecurityDialogs& security;
    // Months a key set lives under the office policy; -1 for no expiry.
    std::function<std::int32_t()> key_expiry_months;
    std::function<bool()> complete_recipient_names;
    std::function<bool()> spell_check_messages;
    // The hint at a field in error (the program's balloon, with the
    // exclamation icon).
    std::function<void(QWidget* field, const QString& title, const QString& text)> show_balloon;
    // The recipients dialog of the To: button; none: the button only
    // checks the typed names.
    vc::shell::AccountDialogs* account_dialogs = nullptr;
    // Where a view window's Reply to Sender, Reply to All and Forward go
    // once the window is gone; none: they do nothing.
    vc::shell::MessagesArea* messages_area = nullptr;
    // The office's name in the window titles.
    std::function<QString()> office_name = {};
};
