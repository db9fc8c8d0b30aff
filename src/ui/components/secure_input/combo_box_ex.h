#pragma once
// Appends a text item, with an image from the combo box's image list when
// image is 0 or more (an index outside the list shows none), at the end of
// the combo box. Answers the new item's index, or -1 when none was added.
#include <QIcon>
#include <QList>
#include <QString>

class QComboBox;

int AppendComboBoxExItem(QComboBox* combo, const QList<QIcon>& images, int image, const QString& text);
