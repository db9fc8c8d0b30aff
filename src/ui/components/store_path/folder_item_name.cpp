/*
 * Puts a folder name on a tree item and reads it back, with the full name in a separate role
 * whenever the label differs.
 */
#include "ui/components/store_path/folder_item_name.h"

#include "ui/components/text/shown_outside_text.h"

#include <QTreeWidgetItem>
#include <QVariant>

void ShowFolderName(QTreeWidgetItem& item, const QString& name)
{
    const QString shown = ShownOutsideText(name);
    item.setText(0, shown);
    if (shown == name) {
        // Items are renamed in place, and a whole name left from before would win in FolderNameOf.
        item.setData(0, kFolderWholeNameRole, QVariant());
        item.setFlags(item.flags() | Qt::ItemIsEditable);
    } else {
        item.setData(0, kFolderWholeNameRole, name);
        item.setFlags(item.flags() & ~Qt::ItemIsEditable);
    }
}

QString FolderNameOf(const QTreeWidgetItem& item)
{
    const QVariant whole = item.data(0, kFolderWholeNameRole);
    return whole.typeId() == QMetaType::QString ? whole.toString() : item.text(0);
}
