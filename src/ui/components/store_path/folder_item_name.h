#pragma once
// The name of a document folder on its tree item. Folder names come from the
// documents' headers, which other users write, so a label shows the name by
// the rule for outside text (shown_outside_text.h); a name shown cut is kept
// whole on the item, which then cannot be renamed in place (a name one cannot
// see whole is not edited in part). Paths, look-ups and moves take the whole
// name.
#include <QString>

class QTreeWidgetItem;

// Where an item keeps the whole name of a folder its label shows cut.
inline constexpr int kFolderWholeNameRole = Qt::UserRole + 3;

// Shows the name on the item (editable when shown whole).
void ShowFolderName(QTreeWidgetItem& item, const QString& name);

// The whole name of the folder the item stands for.
QString FolderNameOf(const QTreeWidgetItem& item);
