/*
 * Joins the dialog entries of the separate areas into one list in a fixed order, names the dialogs
 * left out with the reason, and presses a window's button by its label.
 */
#include "dialog_layout/dialog_catalogue.h"

#include <QAbstractButton>
#include <QWidget>

namespace vc::test {

void PressButton(QWidget& window, const QString& text)
{
    // Both labels lose their '&' marks, so "&Yes" matches "Yes". The first visible match is
    // clicked; without a match nothing happens.
    const QString wanted = QString(text).remove(QLatin1Char('&'));
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->text().remove(QLatin1Char('&')) == wanted) {
            button->click();
            return;
        }
    }
}

std::vector<DialogEntry> EveryDialogEntry()
{
    std::vector<DialogEntry> entries;
    for (std::vector<DialogEntry> (*area)() :
         {&SecurityDialogEntries, &DocumentPromptEntries, &DocumentDialogEntries, &ShellDialogEntries,
          &ProgressDialogEntries, &OtherDialogEntries, &BackupDialogEntries}) {
        for (DialogEntry& entry : area())
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<DialogNotOpened> DialogsNotOpened()
{
    return {
        {"CompletingFileDialog",
         "Qt's own file dialog with only its accept step changed: its texts and layout are Qt's"},
    };
}

} // namespace vc::test
