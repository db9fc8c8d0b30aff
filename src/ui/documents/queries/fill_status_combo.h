#pragma once
// The status combo boxes of the document dialogs offer the status texts the
// documents controller has met, in the order it met them.
#include <QStringList>

class QComboBox;

// Empties the combo box and adds every status text in list order.
void FillStatusCombo(QComboBox& combo, const QStringList& statuses);
