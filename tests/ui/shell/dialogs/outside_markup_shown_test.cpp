// Text from the office or another user shows as written wherever the program
// shows it: each place that takes such a value is fed markup, and no label
// or tool tip of it may render that markup.
#include "engine/objects/users/vellumcrest_user.h"
#include "support/shell/shell_harness.h"
#include "support/ui/beep_counter.h"
#include "support/ui/markup_shown_check.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/hyperlink.h"
#include "ui/components/hyperlink/link_recorder.h"
#include "ui/components/list/list_row_tip.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/tray/system_tray.h"
#include "ui/shell/dialogs/edit_user_details_dlg.h"
#include "ui/shell/dialogs/inter_office_dialog.h"
#include "ui/shell/dialogs/invalid_version_dialog.h"
#include "ui/shell/dialogs/update_version_dialog.h"
#include "ui/shell/frame/frame_fixture.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/lockout/lockout_dialog.h"
#include "ui/shell/secure_delete/secure_delete_dialogs_qt.h"

#include <QDialog>
#include <QListWidget>
#include <QToolTip>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vc::test {
namespace {

// Harmless to render: what it would show rendered differs from what it is.
const QString kMarkup = QStringLiteral("<b>Carol</b> <i>&amp; Co</i>");
// Built from the constant above, which is initialized first because it stands earlier in the same
// file.
const std::string kMarkupUtf8 = kMarkup.toStdString();

// Opens a modal window, looks at it once it shows, and closes it.
QStringList ProblemsOfModal(ModalScript& modal, const std::function<void()>& open,
                            const QString& markup = kMarkup)
{
    QStringList problems;
    // The script is queued before the window opens, because open() blocks in the dialog's loop
    // until done() below ends it.
    modal.Expect().Run([&problems, &markup](QWidget* window) {
        problems = PlacesRenderingMarkup(*window, markup);
        // Ends the dialog whatever was found, so that open() returns; the window has to be a
        // QDialog for this.
        qobject_cast<QDialog*>(window)->done(kIdCancel);
    });
    open();
    // If no window came up, the list would be empty and read as a pass, so that is reported as a
    // problem of its own.
    if (!modal.finished())
        problems << QStringLiteral("no window opened");
    return problems;
}

// Feeds both version dialogs the same script; the flag picks which one opens.
QStringList VersionDialog(bool update)
{
    ShellHarness shell;
    ScopedPopupRegistry installed{shell.frame.popups};
    LinkRecorder links;
    shell.StartOnline();
    shell.engine.script.latest_client_version = 0x0300013F;
    shell.engine.script.latest_client_comment = kMarkupUtf8;
    // The markup is appended to the address, so the update location is tested along with the
    // comment.
    shell.engine.script.client_update_link = "https://updates.example.org/" + kMarkupUtf8;
    // The script is filled before this point because the dialogs are made and run inside the
    // callback.
    return ProblemsOfModal(shell.modal, [&] {
        if (update) {
            UpdateVersionDialog dialog(shell.engine, nullptr);
            dialog.SetServices(shell.prompter, shell.beeper, links);
            dialog.DoModal();
        } else {
            InvalidVersionDialog dialog(nullptr, shell.engine);
            dialog.SetServices(shell.prompter, shell.beeper, links);
            dialog.DoModal();
        }
    });
}

QStringList Lockout()
{
    ShellHarness shell;
    ScopedPopupRegistry installed{shell.frame.popups};
    shell.StartOnline();
    FakeFrameWindow window;
    return ProblemsOfModal(shell.modal, [&] {
        // The markup goes in twice, once for the user's name and once for the office's.
        vc::shell::LockoutDialog dialog(nullptr, shell.frame, window, shell.engine, shell.documents, kMarkup,
                                        kMarkup, {shell.prompter, shell.waits, nullptr});
        dialog.DoModal();
    });
}

QStringList EditUserDetails()
{
    ShellHarness shell;
    ScopedPopupRegistry installed{shell.frame.popups};
    vellumcrest_user user;
    user.set_username(kMarkupUtf8);
    user.set_full_name(kMarkupUtf8);
    // The address stays plain, while the user name, the full name and the description carry the
    // markup.
    user.set_email("carol@example.org");
    user.set_description(kMarkupUtf8);
    return ProblemsOfModal(shell.modal, [&] {
        CEditUserDetailsDlg dialog(user, nullptr);
        dialog.DoModal();
    });
}

QStringList ExportToOffice()
{
    ShellHarness shell;
    ScopedPopupRegistry installed{shell.frame.popups};
    // A peer's user and office names are one word each.
    const QString markup = QStringLiteral("<b>carol</b>");
    // The shorter markup is passed on in place of the default, so that the check looks for what
    // the peer list really contains.
    return ProblemsOfModal(
        shell.modal,
        [&] {
            vc::shell::CInterOfficeDialog dialog(
                nullptr, [&](vc::shell::CInterOfficeDialog::PeerNames& peers) {
                    // The peer reads "<b>carol</b> - <i>south</i>", user first and then office;
                    // the check is given the user's part.
                    peers = {{101, markup.toStdString() + " - <i>south</i>"}};
                    return true;
                });
            dialog.DoModal();
        },
        markup);
}

QStringList SecureDeleteConfirmation()
{
    ShellHarness shell;
    ScopedPopupRegistry installed{shell.frame.popups};
    return ProblemsOfModal(shell.modal, [&] {
        vc::shell::QtSecureDeleteDialogs dialogs(nullptr);
        // The answer is ignored, since just the window's texts matter here. The markup sits in the
        // file name, between the folder and ".doc".
        dialogs.ConfirmPaths(
            QStringLiteral("Vellumcrest - Secure Delete Confirmation"),
            QStringLiteral("Do you wish to secure delete this file?"), QString(),
            {QStringLiteral("/home/alice/Vellumcrest/temp/") + kMarkup + QStringLiteral(".doc")}, true);
    });
}

QStringList StatusBar()
{
    QWidget window;
    // The window owns the bar and deletes it. There is no dialog loop here, so the widgets are
    // checked directly without a modal script.
    auto* bar = new vc::shell::CClientStatusBar(&window);
    bar->SetPaneText(0, kMarkup);
    bar->SetPaneTip(0, kMarkup);
    return PlacesRenderingMarkup(window, kMarkup);
}

QStringList TrayTip()
{
    QWidget window;
    CSystemTray tray(&window, kMarkup, QIcon(), 0, nullptr, true);
    // The tip as displayed must contain the markup character for character. Rendered,
    // "<b>Carol</b> <i>&amp; Co</i>" would come out as "Carol & Co", which does not contain it.
    if (!ShownToolTip(tray.tip()).contains(kMarkup))
        return {
            QStringLiteral("the tray's tip \"%1\" shows \"%2\"").arg(tray.tip(), ShownToolTip(tray.tip()))};
    return {};
}

QStringList ListRowTips()
{
    QListWidget list;
    list.addItem(QStringLiteral("row"));
    list.resize(200, 100);
    // Shown before the row's rectangle is asked for, so that the list has been laid out.
    list.show();
    ListRowTip tip(&list);
    tip.SetSource([](int, int) { return kMarkup; });
    // The middle of row 0 in viewport coordinates, a point that is surely over the row.
    const QPoint inside = list.visualItemRect(list.item(0)).center();
    // Without a tip there is no text to judge, so this is reported by itself.
    if (!tip.ShowAt(inside))
        return {QStringLiteral("no tip shown")};
    // Copied before the tip is hidden, because QToolTip::text() is empty when no tip is visible.
    // The tip is shared by the whole application, so it is taken down before returning.
    const QString shown = QToolTip::text();
    QToolTip::hideText();
    if (!ShownToolTip(shown).contains(kMarkup))
        return {QStringLiteral("the row's tip \"%1\" shows \"%2\"").arg(shown, ShownToolTip(shown))};
    return {};
}

QStringList Hyperlink()
{
    QWidget window;
    LinkRecorder opener;
    BeepCounter beeper;
    auto* link = new CHyperLink(opener, beeper, &window);
    // The link gets an address and no caption, and its tip is the place under test.
    link->SetURL(QStringLiteral("https://example.org/") + kMarkup);
    return PlacesRenderingMarkup(window, kMarkup);
}

TEST(OutsideMarkup, EveryPlaceThatShowsOutsideTextShowsItsMarkupAsWritten)
{
    const struct
    {
        const char* place;
        // Holds plain functions and lambdas alike; an empty list means the place passed.
        std::function<QStringList()> problems;
    } places[] = {
        {"Update Available: the office's comment and update location", [] { return VersionDialog(true); }},
        {"Invalid Version: the office's comment and update location", [] { return VersionDialog(false); }},
        {"Inactivity Lockout: the user's and the office's names", Lockout},
        {"Edit User Details: the account's name", EditUserDetails},
        {"Export to Office: the peers' names", ExportToOffice},
        {"Secure Delete Confirmation: paths named after documents", SecureDeleteConfirmation},
        {"the status bar's text and tip", StatusBar},
        {"the tray icon's tip", TrayTip},
        {"a list row's tip", ListRowTips},
        {"a link's tip", Hyperlink},
    };
    for (const auto& place : places) {
        // Names the place in the failure message, since the expectation below is the same line for
        // each of them.
        SCOPED_TRACE(place.place);
        const QStringList problems = place.problems();
        // Not fatal, so one failing place does not hide the others; its problems are printed one
        // to a line.
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
} // namespace vc::test
