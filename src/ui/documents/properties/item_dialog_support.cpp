/*
 * Builds the controls of item dialogs: an id is stored both as the control id and, in decimal, as
 * the object name, so 1053 becomes "1053".
 */
#include "ui/documents/properties/item_dialog_support.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/documents/properties/doc_resize_dialog.h"

#include <QPushButton>

void SetItemControlId(QWidget* control, int id)
{
    SetControlId(control, id);
    control->setObjectName(QString::number(id));
}

QPushButton* AddItemButton(QWidget* dialog, int id, const QString& text, const QRect& place,
                           Prompter* prompter)
{
    auto* button = PlaceItemControl(new QPushButton(text, dialog), id, place);
    // Qt makes buttons in a dialog auto-default, so Enter could press Cancel or Help; turning that
    // off leaves OK the default.
    button->setAutoDefault(false);
    if (id == kIdOk)
        button->setDefault(true);
    if (id == kIdDocDialogHelp)
        ConnectHelpButton(*button, prompter, HelpTopic::Documents);
    return button;
}
