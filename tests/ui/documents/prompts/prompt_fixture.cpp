/*
 * Lets the tests reach a prompt's buttons by label and its text lines by number, by searching the
 * window's child widgets instead of going through the dialog's own members.
 */
#include "prompt_fixture.h"

namespace vc::test {

QAbstractButton* ButtonWithText(const QWidget* window, const QString& text)
{
    // Both sides lose every '&', so "Edit" finds "&Edit", and a text holding "&&" still finds its
    // own button. The first match wins.
    const QString wanted = QString(text).remove(QLatin1Char('&'));
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (QString(button->text()).remove(QLatin1Char('&')) == wanted)
            return button;
    }
    return nullptr;
}

std::string PromptText(const QWidget* window, int index)
{
    const auto* label = window->findChild<QLabel*>(PromptTextName(index));
    return label != nullptr ? label->text().toStdString() : "<none>";
}

} // namespace vc::test
