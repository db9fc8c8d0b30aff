/*
 * Fills the status combo box and reads it back. An entry whose shown text differs from its status
 * carries the whole status as item data; the others carry none.
 */
#include "ui/documents/queries/fill_status_combo.h"

#include "ui/components/text/shown_outside_text.h"

#include <QComboBox>
#include <QVariant>

void FillStatusCombo(QComboBox& combo, const QStringList& statuses)
{
    combo.clear();
    for (const QString& status : statuses) {
        const QString shown = ShownOutsideText(status);
        if (shown == status)
            combo.addItem(status);
        else
            combo.addItem(shown, status);
    }
}

QString StatusComboText(const QComboBox& combo)
{
    const QString text = combo.currentText();
    const int entry = combo.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry < 0)
        return text;
    const QVariant whole = combo.itemData(entry);
    // An entry without data gives an invalid variant, so its text is the status.
    return whole.typeId() == QMetaType::QString ? whole.toString() : text;
}
