#include "ui/components/ports/prompter.h"

#include "ui/components/dialogs/dialog_placement.h"

#include <QMessageBox>
#include <QShowEvent>

namespace {

// A message box that opens over its owner as the program's dialogs do, also
// when the parent it was given is not shown.
class OwnedMessageBox final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (event->spontaneous())
            return;
        GrowToLayout(*this);
        PlaceOverOwner(*this);
        setAttribute(Qt::WA_Moved, false);
    }
};

QMessageBox::Icon IconOf(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case PromptButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

// The answer when the box was closed without a button: the one a message box
// of that kind gives for Escape.
PromptAnswer EscapeAnswerOf(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
        return PromptAnswer::No;
    case PromptButtons::AbortRetryIgnore:
        return PromptAnswer::Abort;
    default:
        return PromptAnswer::Cancel;
    }
}

} // namespace

PromptAnswer MessageBoxPrompter::Prompt(QWidget* parent, const QString& text, const QString& caption,
                                        PromptIcon icon, PromptButtons buttons)
{
    OwnedMessageBox box(IconOf(icon), caption, text, ButtonsOf(buttons), parent);
    // The program's texts are plain, and many carry names from outside (users,
    // documents, the office's policy signer): markup in one must show as
    // written, never be rendered.
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Retry:
        return PromptAnswer::Retry;
    case QMessageBox::Abort:
        return PromptAnswer::Abort;
    case QMessageBox::Ignore:
        return PromptAnswer::Ignore;
    default:
        return EscapeAnswerOf(buttons);
    }
}
