#include "ui/documents/queries/fill_status_combo.h"

#include <QComboBox>

void FillStatusCombo(QComboBox& combo, const QStringList& statuses)
{
    combo.clear();
    combo.addItems(statuses);
}
