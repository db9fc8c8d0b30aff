/*
 * Keeps one process-wide set of four colours, filled from the active group of the application
 * palette. Reload overwrites that same object in place, so a reference obtained earlier from Get
 * shows the new colours without being fetched again.
 */
#include "ui/components/treelist/list_system_colors.h"

#include <QApplication>
#include <QPalette>

namespace {

ListSystemColors& Shared()
{
    // Filled on the first call rather than at program start, so the palette in force by then is
    // read.
    static ListSystemColors colors = [] {
        ListSystemColors loaded;
        const QPalette palette = QApplication::palette();
        loaded.menu = palette.color(QPalette::Active, QPalette::Window);
        loaded.menu_text = palette.color(QPalette::Active, QPalette::WindowText);
        loaded.button_face = palette.color(QPalette::Active, QPalette::Button);
        loaded.button_shadow = palette.color(QPalette::Active, QPalette::Dark);
        return loaded;
    }();
    return colors;
}

} // namespace

const ListSystemColors& ListSystemColors::Get()
{
    return Shared();
}

void ListSystemColors::Reload()
{
    const QPalette palette = QApplication::palette();
    ListSystemColors& colors = Shared();
    colors.menu = palette.color(QPalette::Active, QPalette::Window);
    colors.menu_text = palette.color(QPalette::Active, QPalette::WindowText);
    colors.button_face = palette.color(QPalette::Active, QPalette::Button);
    colors.button_shadow = palette.color(QPalette::Active, QPalette::Dark);
}
