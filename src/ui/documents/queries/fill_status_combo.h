#pragma once
// The status combo boxes of the document dialogs offer the status texts the
// documents controller has met, in the order it met them. Those are the
// statuses of every document seen, other users' words among them, so each
// entry shows its status as a one-line field shows outside text
// (shown_outside_text.h); an entry cut so keeps the whole status, which is
// what choosing it means.
#include <QString>
#include <QStringList>

class QComboBox;

// Empties the combo box and adds every status text in list order.
void FillStatusCombo(QComboBox& combo, const QStringList& statuses);

// The status the combo box holds: the whole status of the listed entry whose
// text it shows, else the text it shows.
QString StatusComboText(const QComboBox& combo);
