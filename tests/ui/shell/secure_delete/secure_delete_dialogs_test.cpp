/*
 * Drives the secure-delete confirmation and the flush progress dialog as a user would, by finding
 * controls through their ids and pressing buttons or keys. Run and ConfirmPaths block in a modal
 * loop, so a script or timer that acts on the dialog must be set up before the call. A popup
 * registry is installed in each test, and through it an open dialog can be ended from outside, as
 * at a session's end. The value that ends the dialog, from a button, a kill or End, comes back as
 * the result of the blocking call.
 */
#include "support/ui/modal_script.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/shell/secure_delete/secure_delete_dialogs_qt.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using namespace vc::shell;

// Runs the same list through both button layouts and through each way of leaving the dialog. Only
// the Yes button gives 0; Escape and the lone OK give the same 1 as No.
TEST(SecureDeleteListBoxDlg, ListsThePathsAndAnswersYesNoOrOk)
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    const QStringList paths{"/data/alice - office/temp/a.doc", "/data/alice - office/temp/b.doc"};
    const struct
    {
        const char* what;
        bool yes_no;
        const char* answer; // a button's text, "Escape" or "killed"
        int result;
    } cases[] = {
        {"yes", true, "&Yes", 0},
        {"no", true, "&No", 1},
        {"escape", true, "Escape", 1},
        {"ok", false, "OK", 1},
        {"killed", true, "killed", kKilledResult},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModalScript modal;
        // The script is registered ahead of ConfirmPaths, which does not return until the dialog
        // is answered. A failed ASSERT inside leaves just this lambda, not the test.
        modal.Expect("Vellumcrest - Secure Delete Confirmation").Run([&](QWidget* window) {
            auto* list = qobject_cast<QTreeWidget*>(FindControl(window, kIdSecureDeleteList));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->columnCount(), 1);
            EXPECT_EQ(list->headerItem()->text(0), "Text");
            ASSERT_EQ(list->topLevelItemCount(), 2);
            EXPECT_EQ(list->topLevelItem(1)->text(0), paths[1]);
            auto* text = qobject_cast<QLabel*>(FindControl(window, kIdSecureDeleteText));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), "Do you wish to secure delete these files?");
            auto* second = qobject_cast<QLabel*>(FindControl(window, kIdSecureDeleteSecondText));
            ASSERT_NE(second, nullptr);
            // The last text passed to ConfirmPaths is empty, so its label has to be hidden instead
            // of leaving a gap.
            EXPECT_TRUE(second->isHidden()) << "an empty second text";
            auto* yes = qobject_cast<QPushButton*>(FindControl(window, kIdOk));
            auto* no = qobject_cast<QPushButton*>(FindControl(window, kIdCancel));
            ASSERT_NE(yes, nullptr);
            ASSERT_NE(no, nullptr);
            // Without the yes-or-no choice the Yes button disappears and the cancel button is
            // relabelled "OK". That is why the "ok" case expects 1 and not 0.
            EXPECT_EQ(yes->isVisible(), c.yes_no);
            EXPECT_EQ(no->text(), c.yes_no ? "&No" : "OK");
            // "Escape" and "killed" are handled apart. Of the rest, only "&Yes" picks the Yes
            // button, so both "&No" and "OK" click the cancel button.
            const QString answer = c.answer;
            if (answer == "Escape")
                QTest::keyClick(window, Qt::Key_Escape);
            else if (answer == "killed")
                registry.KillAllPopups();
            else
                (answer == "&Yes" ? yes : no)->click();
        });
        QtSecureDeleteDialogs dialogs(nullptr);
        EXPECT_EQ(dialogs.ConfirmPaths("Vellumcrest - Secure Delete Confirmation",
                                       "Do you wish to secure delete these files?", QString(), paths,
                                       c.yes_no),
                  c.result);
    }
}

// Checks that a path too wide for the list is shortened in the drawing alone: the item keeps the
// full text, the row stays inside the view and the tooltip gives the whole path.
TEST(SecureDeleteListBoxDlg, ALongPathShowsItsStartAndFileNameWithTheWholePathInItsToolTip)
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    QWidget main_window;
    main_window.setGeometry(100, 80, 600, 420);
    main_window.show();
    const QString path = "/home/alice/.local/share/Vellumcrest/alice - Local office/Work Files/Shared/"
                         "Regional surveys/2024/Quarterly survey of the northern region (final).txt";
    const QString text = "Do you wish to secure delete this file?";
    ModalScript modal;
    modal.Expect("Vellumcrest - Secure Delete Confirmation")
        .Run([&](QWidget* window) {
            auto* list = qobject_cast<QTreeWidget*>(FindControl(window, kIdSecureDeleteList));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->topLevelItemCount(), 1);
            QTreeWidgetItem* item = list->topLevelItem(0);
            const QRect row = list->visualItemRect(item);
            // Guards the checks that follow: if the font were so narrow that the path fitted, they
            // would pass without proving anything about long paths.
            ASSERT_GT(list->fontMetrics().horizontalAdvance(path), list->viewport()->width())
                << "a path longer than the list is wide";
            EXPECT_TRUE(list->viewport()->rect().contains(row)) << "row " << row.width() << " wide";
            // A maximum of 0 means there is nothing to scroll to, so the column is no wider than
            // the view.
            EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "nothing of it out of view";
            EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle) << "its start and its file name shown";
            EXPECT_EQ(item->text(0), path);
            EXPECT_EQ(item->toolTip(0), path);
            auto* question = qobject_cast<QLabel*>(FindControl(window, kIdSecureDeleteText));
            ASSERT_NE(question, nullptr);
            // heightForWidth gives the height the wrapped text needs at the label's present width.
            // A lower label would cut off its last line.
            EXPECT_GE(question->height(), question->heightForWidth(question->width()))
                << "the question whole";
        })
        .Press("&No");
    QtSecureDeleteDialogs dialogs(&main_window);
    EXPECT_EQ(dialogs.ConfirmPaths("Vellumcrest - Secure Delete Confirmation", text, QString(), {path}, true),
              1);
}

TEST(SecureDeleteFlushDialog, ShowsProgressEndsWhenFlushedAndSkipsOnlyWhenAllowed)
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    QtSecureDeleteDialogs dialogs(nullptr);
    {
        // The flag says whether the user may skip the wait. Here it is false, so the button must
        // be both hidden and disabled, since a hidden button alone could still be reached by code
        // or a shortcut.
        auto dialog = dialogs.MakeFlushDialog(false);
        ModalScript modal;
        modal.Expect("Vellumcrest - Secure Delete").Run([&](QWidget* window) {
            EXPECT_TRUE(dialog->IsOpen());
            auto* skip = qobject_cast<QPushButton*>(FindControl(window, kIdCancel));
            ASSERT_NE(skip, nullptr);
            EXPECT_TRUE(skip->isHidden() && !skip->isEnabled()) << "no way to skip";
            // The position 1500 lies past the end of the bar and is held at 1000. The call returns
            // true because the dialog is open.
            EXPECT_TRUE(dialog->UpdateProgress(3, 1500));
            auto* bar = qobject_cast<QProgressBar*>(FindControl(window, kIdSecureDeleteProgress));
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->value(), 1000);
            auto* remaining = qobject_cast<QLabel*>(FindControl(window, kIdSecureDeleteRemaining));
            ASSERT_NE(remaining, nullptr);
            EXPECT_EQ(remaining->text(), "Securely deleting temporary files: 3 files remaining...");
            window->close(); // refused: the queue is not empty
            EXPECT_TRUE(dialog->IsOpen());
            // Being finished and being ended are separate: SetFinished keeps a later Run from
            // opening the dialog again, while End closes it and sets the result.
            dialog->SetFinished();
            dialog->End(2);
        });
        EXPECT_EQ(dialog->Run(), 2);
        EXPECT_TRUE(dialog->IsFinished());
        // No script is waiting for this second call. Run has to return the earlier result, 2,
        // without entering the modal loop.
        EXPECT_EQ(dialog->Run(), 2) << "finished: not shown again";
    }
    {
        auto dialog = dialogs.MakeFlushDialog(true);
        ModalScript modal;
        modal.Expect("Vellumcrest - Secure Delete").Press("&Skip");
        // Skipping returns the id of the cancel button, which a caller can tell from the 2 passed
        // to End above.
        EXPECT_EQ(dialog->Run(), kIdCancel);
    }
    {
        // Listed only while shown: a session's end before the dialog opens
        // leaves it to be shown at the stop; one while it shows ends it.
        auto dialog = dialogs.MakeFlushDialog(true);
        EXPECT_EQ(registry.size(), 0u);
        // The registry is empty here, so this kill must leave no mark on the dialog; the Run below
        // still opens it.
        registry.KillAllPopups();
        ModalScript modal;
        modal.Expect("Vellumcrest - Secure Delete").Run([&](QWidget*) {
            EXPECT_EQ(registry.size(), 1u);
            registry.KillAllPopups();
        });
        EXPECT_EQ(dialog->Run(), kKilledResult);
        // The entry has to go once Run returns, or a later kill would reach a dialog that is no
        // longer open.
        EXPECT_EQ(registry.size(), 0u);
    }
}

// A flush that ends within the first second never shows: the dialog runs
// modally but stays invisible until its timer fires.
TEST(SecureDeleteFlushDialog, StaysHiddenForItsFirstSecondAndCountsTheFilesLeft)
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    // The box is created directly, so that its controls can be looked up and read before Run.
    SecureDeleteFlushDialogBox dialog(false, nullptr);
    EXPECT_FALSE(dialog.UpdateProgress(2, 300)) << "not opened yet: only the position is kept";
    auto* bar = qobject_cast<QProgressBar*>(FindControl(&dialog, kIdSecureDeleteProgress));
    auto* remaining = qobject_cast<QLabel*>(FindControl(&dialog, kIdSecureDeleteRemaining));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(remaining, nullptr);
    // The count of 2 files passed above is not shown, for the text changes only with an update
    // made while the dialog is open. The position 300 is kept and appears in the bar later.
    EXPECT_EQ(remaining->text(), "Securely deleting temporary files...");

    // Set by the timer callback and checked after Run. Without it, a Run that returned 2 before
    // the callback would skip the checks inside unnoticed.
    bool checked = false;
    // Before the dialog's own one-second timer, whatever the machine's load:
    // due timers fire in the order of their deadlines.
    QTimer::singleShot(0, &dialog, [&] {
        checked = true;
        EXPECT_TRUE(dialog.IsOpen());
        // A widget that was never shown may have no native window yet, so a null handle counts as
        // hidden too.
        EXPECT_TRUE(dialog.windowHandle() == nullptr || !dialog.windowHandle()->isVisible())
            << "not on the screen";
        EXPECT_FALSE(dialog.WasShown());
        EXPECT_EQ(bar->value(), 300) << "the position kept before the opening";
        const struct
        {
            int files;
            const char* text;
        } cases[] = {
            {1, "Securely deleting temporary files: 1 file remaining..."},
            {2, "Securely deleting temporary files: 2 files remaining..."},
        };
        for (const auto& c : cases) {
            // The open dialog takes updates although it is not visible. One file gives the
            // singular text and position 401, two files the plural and 402.
            EXPECT_TRUE(dialog.UpdateProgress(c.files, 400 + c.files));
            EXPECT_EQ(remaining->text(), c.text);
            EXPECT_EQ(bar->value(), 400 + c.files);
        }
        // The main window's answer to the queue's 4030.
        dialog.SetFinished();
        dialog.End(2);
    });
    EXPECT_EQ(dialog.Run(), 2);
    EXPECT_TRUE(checked);
    // Ending before the one-second timer fires must also keep the window from appearing on the way
    // out.
    EXPECT_FALSE(dialog.WasShown());
    EXPECT_FALSE(dialog.IsOpen());
}

} // namespace
} // namespace vc::test
