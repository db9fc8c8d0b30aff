/*
 * Ties the change signals of several kinds of edit control, at any depth below the owner, to one
 * callback. Each connection holds its own copy of the callback and ends when the context object is
 * destroyed.
 */
#include "ui/documents/properties/change_notifications.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Only the direct parent is looked at. QDateTimeEdit derives from QAbstractSpinBox, so the second
// cast covers it too.
bool IsPartOfCompositeControl(const QWidget* edit)
{
    const QWidget* parent = edit->parentWidget();
    return qobject_cast<const QComboBox*>(parent) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(parent) != nullptr;
}

} // namespace

void ConnectChangeNotifications(QWidget& owner, QObject* context, const std::function<void()>& on_change)
{
    for (QLineEdit* edit : owner.findChildren<QLineEdit*>()) {
        // Without this test, typing in an editable combo box would be reported twice, by its inner
        // line edit and by editTextChanged.
        if (!IsPartOfCompositeControl(edit))
            QObject::connect(edit, &QLineEdit::textChanged, context, [on_change] { on_change(); });
    }
    for (QTextEdit* edit : owner.findChildren<QTextEdit*>())
        QObject::connect(edit, &QTextEdit::textChanged, context, [on_change] { on_change(); });
    for (QPlainTextEdit* edit : owner.findChildren<QPlainTextEdit*>())
        QObject::connect(edit, &QPlainTextEdit::textChanged, context, [on_change] { on_change(); });
    for (QComboBox* combo : owner.findChildren<QComboBox*>()) {
        // Choosing an entry of an editable combo box can raise both signals, so on_change must
        // bear repeated calls.
        QObject::connect(combo, &QComboBox::activated, context, [on_change] { on_change(); });
        QObject::connect(combo, &QComboBox::editTextChanged, context, [on_change] { on_change(); });
    }
    for (QDateTimeEdit* edit : owner.findChildren<QDateTimeEdit*>())
        QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, context, [on_change] { on_change(); });
}
