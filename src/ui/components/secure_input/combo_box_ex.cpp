/*
 * Inserts at the current count, then compares the counts, because a combo box already at its
 * maxCount ignores the insertion.
 */
#include "ui/components/secure_input/combo_box_ex.h"

#include <QComboBox>

int AppendComboBoxExItem(QComboBox* combo, const QList<QIcon>& images, int image, const QString& text)
{
    if (!combo)
        return -1;
    const int index = combo->count();
    if (image >= 0 && image < images.size())
        combo->insertItem(index, images.at(image), text);
    else
        combo->insertItem(index, text);
    return combo->count() > index ? index : -1;
}
