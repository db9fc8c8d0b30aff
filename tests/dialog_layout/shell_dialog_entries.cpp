// The main window's own dialogs: connecting, versions, the user's details,
// the lockout, secure deletion, the inter-office copy and the work files'
// state.
#include "dialog_layout/dialog_catalogue.h"
#include "support/shell/shell_harness.h"
#include "support/ui/manual_delay_timer.h"
#include "ui/components/hyperlink/link_recorder.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/shell/connect/connect_dlg.h"
#include "ui/shell/connect/connect_fixture.h"
#include "ui/shell/connect/connect_intranet_dlg.h"
#include "ui/shell/dialogs/balloon_dismiss_dialog.h"
#include "ui/shell/dialogs/edit_user_details_dlg.h"
#include "ui/shell/dialogs/inter_office_dialog.h"
#include "ui/shell/dialogs/invalid_version_dialog.h"
#include "ui/shell/dialogs/local_state_dialog.h"
#include "ui/shell/dialogs/update_version_dialog.h"
#include "ui/shell/frame/frame_fixture.h"
#include "ui/shell/lockout/lockout_dialog.h"
#include "ui/shell/secure_delete/secure_delete_dialogs_qt.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace vc::test {

namespace {

// The members are built in the order shell, installed, links, and the constructor body runs after
// all three. They go in reverse, so the scoped registration ends before the shell whose
// frame.popups it refers to. Both version dialogs start from this bench, and each opener declares
// it ahead of its dialog so that the engine and services outlive the dialog.
struct VersionBench
{
    VersionBench()
    {
        shell.StartOnline();
        shell.engine.script.protocol_version = 16;
        // The minimum lies below the latest version here. The Invalid Version entry overwrites the
        // minimum after the bench is built.
        shell.engine.script.minimum_client_version = 0x03000100;
        shell.engine.script.latest_client_version = 0x0300013F;
        shell.engine.script.latest_client_comment = "Faster check-in and a clearer list of versions.";
        shell.engine.script.client_update_link = "https://updates.example.org/vellumcrest";
    }

    ShellHarness shell;
    ScopedPopupRegistry installed{shell.frame.popups};
    LinkRecorder links;
};

// The local state's work held until the inspector has looked at its window.
struct LocalStateRun
{
    // The flags are shared pointers because the object that makes them is a temporary, gone once
    // its entry is built, while the entry's callables keep their own copies and run later.
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
    // Set by the work itself, so it turns true only when the engine call has really begun and has
    // sent its progress.
    std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>>(false);

    // The opener runs the dialog, the callable listed beside the class name lets the work finish,
    // and the last one tells whether the work has reached its waiting point. All three share the
    // same two flags through copies of the pointers.
    DialogEntry Entry(const char* name, CLocalStateDialog::Template layout) const
    {
        return {
            name,
            {"CLocalStateDialog"},
            [release = release, held = held, layout](QWidget& main_window) {
                // Both flags are cleared on each run. A release left true by an earlier run would
                // let the work return at once, and a stale held would report the waiting point
                // before it was reached.
                release->store(false);
                held->store(false);
                ShellHarness shell;
                ScopedPopupRegistry installed{shell.frame.popups};
                ManualDelayTimer delay{shell.clock};
                shell.StartOnline();
                shell.engine.script.local_state_work =
                    [release, held](const std::atomic<bool>*, vellumcrest_notification_callback progress,
                                    std::uintptr_t data, std::string&) {
                        progress(0x21, data, 400, 0);
                        // Stored after the progress call, so whoever sees held as true knows that
                        // the dialog's callback has already been called.
                        held->store(true);
                        // Bounded: a dialog that never shows fails instead of hanging.
                        for (int wait = 0; wait < 5000 && !release->load(); ++wait)
                            std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        // Reached on release or after 5000 waits of 2 milliseconds, which is at
                        // least ten seconds. Both ways out report success.
                        return true;
                    };
                // The dialog is handed the addresses of loaded and state, so both are declared
                // before it and outlive it.
                std::unique_ptr<vellumcrest_serialized_object> loaded;
                vellumcrest_user state;
                CLocalStateDialog dialog(layout, &main_window);
                dialog.SetServices(shell.prompter, shell.waits, delay);
                // The layout also picks the direction of the work: the restore template loads into
                // loaded, and any other template stores from state.
                if (layout == CLocalStateDialog::Template::RestoreWorkFiles)
                    dialog.PrepareLoad(shell.engine, 3, CLocalStateDialog::LoadArguments{&loaded, nullptr});
                else
                    dialog.PrepareStore(shell.engine, 3,
                                        CLocalStateDialog::StoreArguments{&state, false, nullptr, nullptr},
                                        true);
                // DoModal does not return until the dialog ends, so the step past the show delay
                // is queued beforehand and runs from the event loop. Capturing delay by reference
                // holds because it is a local that outlives the modal call.
                QTimer::singleShot(0, [&delay] { delay.Advance(kWorkerDialogShowDelayMilliseconds); });
                dialog.DoModal();
                // If the inspector never released the work, this does, so the worker does not sit
                // out the rest of its bounded wait.
                release->store(true);
            },
            {{"CLocalStateDialog", [release = release](QWidget&) { release->store(true); }}},
            {},
            [held = held] { return held->load(); }};
    }
};

} // namespace

// Building the list opens nothing. Each opener makes its fixtures and dialog as locals when it is
// called, so entries share no window or engine state and can run in any order.
std::vector<DialogEntry> ShellDialogEntries()
{
    return {
        {"Connect to Server",
         {"CConnectDlg"},
         [](QWidget& main_window) {
             ConnectFixture fixture;
             // The dialog keeps a pointer argument to this record, so the record is declared first
             // and is destroyed after it.
             vc::shell::connection_parameters record;
             vc::shell::CConnectDlg dialog(&record, fixture.Services(), &main_window);
             dialog.DoModal();
         }},
        {"Intranet addresses",
         {"CConnectIntranetDlg"},
         [](QWidget& main_window) {
             // The registry must outlive its scoped installation, and both must outlive the
             // dialog. Declaring them in this order gives the reverse order of destruction.
             PopupRegistry registry;
             ScopedPopupRegistry installed{registry};
             // The dialog receives the addresses of these four flags, so they have to live until
             // DoModal has returned.
             bool use_10 = true;
             bool use_172_16 = false;
             bool use_192_168 = true;
             bool use_169_254 = false;
             vc::shell::CConnectIntranetDlg dialog(&use_10, &use_172_16, &use_192_168, &use_169_254,
                                                   &main_window);
             dialog.DoModal();
         }},
        {"Update Version",
         {"UpdateVersionDialog"},
         [](QWidget& main_window) {
             VersionBench b;
             UpdateVersionDialog dialog(b.shell.engine, &main_window);
             dialog.SetServices(b.shell.prompter, b.shell.beeper, b.links);
             dialog.DoModal();
         }},
        {"Invalid Version",
         {"InvalidVersionDialog"},
         [](QWidget& main_window) {
             VersionBench b;
             // This replaces the bench's minimum with one above its latest version, 0x0400000A
             // against 0x0300013F, before the dialog is given the engine.
             b.shell.engine.script.minimum_client_version = 0x0400000A;
             InvalidVersionDialog dialog(&main_window, b.shell.engine);
             dialog.SetServices(b.shell.prompter, b.shell.beeper, b.links);
             dialog.DoModal();
         }},
        {"Balloon dismissal",
         {"BalloonDismissDialog"},
         [](QWidget& main_window) {
             PopupRegistry registry;
             ScopedPopupRegistry installed{registry};
             BalloonDismissDialog dialog(&main_window, QStringLiteral("a new message arrived"));
             dialog.DoModal();
         }},
        {"Edit User Details",
         {"CEditUserDetailsDlg"},
         [](QWidget& main_window) {
             PopupRegistry registry;
             ScopedPopupRegistry installed{registry};
             vellumcrest_user user;
             user.set_username("alice");
             user.set_full_name("Alice Smith");
             user.set_email("alice.smith@example.org");
             user.set_phone("555-0100");
             user.set_description("Legal department, second floor");
             CEditUserDetailsDlg dialog(user, &main_window);
             dialog.DoModal();
         }},
        {"Inter-office copy",
         {"CInterOfficeDialog"},
         [](QWidget& main_window) {
             PopupRegistry registry;
             ScopedPopupRegistry installed{registry};
             // The callback supplies the peers by assigning the whole collection, so anything
             // already in it is replaced, and returns true to report success.
             vc::shell::CInterOfficeDialog dialog(
                 &main_window, [](vc::shell::CInterOfficeDialog::PeerNames& peers) {
                     peers = {{101, "carol smith - head office"}, {102, "bob - south"}};
                     return true;
                 });
             dialog.DoModal();
         }},
        {"Lockout",
         {"LockoutDialog"},
         [](QWidget& main_window) {
             ShellHarness shell;
             ScopedPopupRegistry installed{shell.frame.popups};
             // The session is started before the lockout dialog is constructed over the same
             // frame, engine and documents.
             shell.StartOnline();
             FakeFrameWindow window;
             vc::shell::LockoutDialog dialog(&main_window, shell.frame, window, shell.engine, shell.documents,
                                             QStringLiteral("alice"), QStringLiteral("Orrinford head office"),
                                             {shell.prompter, shell.waits, nullptr});
             dialog.DoModal();
         }},
        {"Secure Delete Confirmation",
         {"SecureDeleteListBoxDlg"},
         [](QWidget& main_window) {
             PopupRegistry registry;
             ScopedPopupRegistry installed{registry};
             vc::shell::QtSecureDeleteDialogs dialogs(&main_window);
             // ConfirmPaths builds and runs the dialog itself, so there is no dialog object here,
             // and its answer is not used.
             dialogs.ConfirmPaths(
                 QStringLiteral("Vellumcrest - Secure Delete Confirmation"),
                 QStringLiteral("Do you wish to secure delete these files?"), QString(),
                 {QStringLiteral("/home/alice/Vellumcrest/alice - office/temp/Quarterly report.doc"),
                  QStringLiteral("/home/alice/Vellumcrest/alice - office/temp/Notes.txt")},
                 true);
         }},
        {"Secure Delete",
         {"SecureDeleteFlushDialogBox"},
         [](QWidget& main_window) {
             PopupRegistry registry;
             ScopedPopupRegistry installed{registry};
             vc::shell::QtSecureDeleteDialogs dialogs(&main_window);
             const std::unique_ptr<vc::shell::SecureDeleteFlushDialog> dialog = dialogs.MakeFlushDialog(true);
             // Progress is reported before Run, which holds control until the dialog ends, so the
             // figures are already in place when it is shown.
             dialog->UpdateProgress(3, 500);
             dialog->Run();
         }},
        LocalStateRun().Entry("Restore Work Files", CLocalStateDialog::Template::RestoreWorkFiles),
        LocalStateRun().Entry("Store Work Files", CLocalStateDialog::Template::StoreWorkFiles),
    };
}

} // namespace vc::test
