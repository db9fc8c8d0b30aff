/*
 * Keeps a control's number in a dynamic Qt property, so a plain QWidget can carry one and lookups
 * need no separate table.
 */
#include "ui/components/dialogs/control_ids.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kControlIdProperty = "vcControlId";
}

void SetControlId(QWidget* control, int id)
{
    control->setProperty(kControlIdProperty, id);
}

int ControlIdOf(const QWidget* control)
{
    // A widget never given an id yields an invalid QVariant, which toInt() turns into 0.
    return control->property(kControlIdProperty).toInt();
}

QWidget* FindControl(const QWidget* owner, int id)
{
    for (QWidget* child : owner->findChildren<QWidget*>()) {
        if (ControlIdOf(child) == id)
            return child;
    }
    return nullptr;
}

void IdentifyControl(QWidget* control, int id, const QRect& place)
{
    // For 0, an id and object name set earlier stay as they were.
    if (id != 0) {
        SetControlId(control, id);
        control->setObjectName(QString::number(id));
    }
    control->setGeometry(place);
}
