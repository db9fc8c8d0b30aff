#pragma once
// Asking the user: a text, a caption, an icon and a set of buttons in, the
// button pressed out. The program shows a message box; tests script answers.
#include <QString>

class QWidget;

enum class PromptIcon {
    None,
    Information,
    Question,
    Warning,
    Error,
};

enum class PromptButtons {
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    RetryCancel,
    AbortRetryIgnore,
};

enum class PromptAnswer {
    Ok,
    Cancel,
    Yes,
    No,
    Retry,
    Abort,
    Ignore,
};

class Prompter
{
public:
    virtual ~Prompter() = default;
    // Modal; parent may be null (then the box belongs to no window).
    virtual PromptAnswer Prompt(QWidget* parent, const QString& text, const QString& caption, PromptIcon icon,
                                PromptButtons buttons) = 0;
};

// A QMessageBox with the standard buttons, its text shown as plain text; a
// box closed without a button answers what Escape would: Cancel, or No, Abort
// or Ok where there is none.
class MessageBoxPrompter : public Prompter
{
public:
    PromptAnswer Prompt(QWidget* parent, const QString& text, const QString& caption, PromptIcon icon,
                        PromptButtons buttons) override;
};
