#pragma once
// The process-wide colours every list of the library shares: the menu,
// menu text and button face colours, taken from the application palette at
// first use and again when a list that follows system colours asks.
#include <QColor>

struct ListSystemColors
{
    QColor menu;
    QColor menu_text;
    QColor button_face;
    QColor button_shadow;

    static const ListSystemColors& Get();
    static void Reload();
};
