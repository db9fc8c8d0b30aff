#pragma once
// What the note and task dialogs share: placed controls with their ids, the
// Help button of the documents' help page, and the text conversions of the
// document objects' wiped texts.
#include "ui/documents/model/wiped_text.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <string>

class Prompter;
class QPushButton;

void SetItemControlId(QWidget* control, int id);

template <typename Control> Control* PlaceItemControl(Control* control, int id, const QRect& place)
{
    SetItemControlId(control, id);
    control->setGeometry(place);
    return control;
}
// OK and Cancel are the caller's to connect; Help (57670) opens the
// documents' help page.
QPushButton* AddItemButton(QWidget* dialog, int id, const QString& text, const QRect& place,
                           Prompter* prompter);

inline QString TextOf(const WipedText& text)
{
    return QString::fromUtf8(text.view().data(), static_cast<qsizetype>(text.size()));
}

inline WipedText WipedOf(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return WipedText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
