/*
 * An event filter that reads a watched box's text at the moment a tool tip is requested, so
 * nothing needs updating when the question changes.
 */
#include "ui/security/question_tool_tips.h"

#include "ui/components/text/plain_tool_tip.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

namespace {

// The watched box itself, or the box whose edit field was watched.
QComboBox* BoxOf(QObject* watched)
{
    if (auto* box = qobject_cast<QComboBox*>(watched))
        return box;
    if (qobject_cast<QLineEdit*>(watched) != nullptr)
        return qobject_cast<QComboBox*>(watched->parent());
    return nullptr;
}

} // namespace

QuestionToolTips::QuestionToolTips(QObject* parent) : QObject(parent) {}

void QuestionToolTips::Watch(QComboBox& box)
{
    box.installEventFilter(this);
    // Only an editable box has an edit field; a box made editable later must be watched again.
    if (QLineEdit* field = box.lineEdit())
        field->installEventFilter(this);
}

bool QuestionToolTips::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    QComboBox* box = BoxOf(watched);
    if (box == nullptr)
        return QObject::eventFilter(watched, event);
    const QString text = box->currentText();
    if (text.isEmpty()) {
        // Hides a tip still showing from before; returning true then keeps the box from handling
        // the request itself.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), PlainToolTip(text), box);
    return true;
}
