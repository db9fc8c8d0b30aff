#pragma once
// One person's real program beside another's in one process, against the
// office program: the application object as main makes it, what a person
// does in its window (menu commands, the documents pane's rows) and what the
// engine says about a document. Plain code, shared by the two-person program
// test and its benchmark; it answers with results and leaves the checking to
// its caller.
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "app/profile_tool.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "support/ui/check_in_options_answer.h"
#include "support/ui/documents_area_shown.h"
#include "support/ui/first_login_script.h"
#include "support/ui/modal_script.h"
#include "support/ui/office_program.h"
#include "support/ui/uploads_settled.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/list/vellum_list_ctrl.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/documents/pane/doc_list_view.h"
#include "ui/documents/pane/doc_view.h"
#include "ui/security/key_signing/key_signing_dialog.h"
#include "ui/security/key_signing/key_signing_ids.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/connect/connect_dlg.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vc::test {

// Waits, never measures: the sanitizer build runs everything slower.
inline constexpr int kProgramWait = 240000;

// The clock these people's timed pass-phrase hashes read: it runs a second
// ahead at every read, so a new pass phrase gets the minimum round count.
// These tests are about what people do with their programs, and the
// half-second hashes at full strength were most of their time; the login
// program test keeps them. Several people's engines read it at once.
inline std::uint32_t FastPassphraseHashClock()
{
    static std::atomic<std::uint32_t> now{0};
    return now.fetch_add(1000);
}

inline constexpr int kKeySigningCommand = 32848;
inline constexpr int kProgramLockedByColumn = 7;

class ProgramPerson
{
public:
    explicit ProgramPerson(std::string name) : user(std::move(name)) {}

    app::CMainFrame& window() const { return *static_cast<app::CMainFrame*>(app.MainWindow()); }
    app::MainFrameWiring& wiring() const { return *app.Wiring(); }
    vellumcrest_client& client() const { return wiring().Client(); }
    documents::CDocView& pane() const { return *wiring().Panes().DocumentsPane(); }
    CVellumListCtrl& list() const { return pane().ListView().GetListCtrl(); }
    QString connection() const
    {
        return window().StatusBar()->PaneText(shell::CClientStatusBar::kConnectionPane);
    }
    // The menu command as a person chooses it: its menu opens (and enables
    // its items), then the item is chosen. False when it is not enabled.
    bool Run(int command_id) const
    {
        if (!IsEnabled(command_id))
            return false;
        window().CommandAction(command_id)->trigger();
        return true;
    }
    // The command chosen once its item is enabled, as a person waits for a
    // row to show what the engine has just listed (false when it never is).
    bool RunWhenEnabled(int command_id) const
    {
        return WaitUntil([&] { return IsEnabled(command_id); }, kProgramWait) && Run(command_id);
    }
    // Whether the command's menu item is enabled when its menu opens.
    bool IsEnabled(int command_id) const
    {
        QAction* action = window().CommandAction(command_id);
        if (action == nullptr)
            return false;
        for (QObject* owner : action->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(owner))
                emit menu->aboutToShow();
        return action->isEnabled();
    }
    // Online, the login-time checks done and no action waiting or running.
    bool Settled() const
    {
        const shell::ActionPump& pump = wiring().Central().Pump();
        return wiring().Data().IsOnline(true) && wiring().Data().AreLoginChecksDone() &&
               pump.Queue().IsEmpty() && pump.Queue().CurrentAction() == nullptr;
    }
    bool WaitSettled() const
    {
        return WaitUntil([this] { return Settled(); }, kProgramWait);
    }
    QStringList LogLines() const { return wiring().Panes().HostView()->LogView()->Lines(); }

    // The document's row in the pane, selected as a click selects it.
    bool SelectRow(std::int64_t id) const
    {
        if (!WaitUntil([&] { return pane().FindRow(id) >= 0; }, kProgramWait))
            return false;
        pane().SelectRows({id});
        return pane().SelectedCount() == 1;
    }
    std::string LockedBy(std::int64_t id) const
    {
        const int row = pane().FindRow(id);
        return row >= 0 ? list().GetItemText(row, kProgramLockedByColumn) : "(no row)";
    }

    bool Info(std::int64_t id, std::uint32_t parts, vellumcrest_object_info& info) const
    {
        info.clear();
        return client().get_object_info(id, parts, info);
    }
    struct Lock
    {
        bool here = false;
        bool elsewhere = false;
        std::string holder;
        bool operator==(const Lock&) const = default;
    };
    Lock LockOf(std::int64_t id) const
    {
        vellumcrest_object_info info;
        if (!Info(id, vellumcrest_object_info::kLock, info))
            return {};
        return {info.is_locked_locally, info.is_locked_remotely, info.lock_user_name};
    }
    // Every version of the document is here.
    bool Downloaded(std::int64_t id) const
    {
        vellumcrest_object_info info;
        return Info(id, vellumcrest_object_info::kVersionSummary, info) && !info.is_synchronizing &&
               !info.is_unsynchronized;
    }
    // The newest version, once it is complete here and nothing uploads.
    std::uint32_t CompleteVersion(std::int64_t id) const
    {
        vellumcrest_object_info info;
        if (!Info(id, vellumcrest_object_info::kVersionSummary, info) || info.is_uploading ||
            info.get_current_version_id() != info.get_last_complete_version_id())
            return 0;
        return info.get_last_complete_version_id();
    }
    // The id of the document of that name in the engine, once it is there
    // (0 when it never came).
    std::int64_t FindDocument(const QString& name) const
    {
        std::int64_t found = 0;
        WaitUntil(
            [&] {
                std::vector<std::int64_t> ids;
                if (!client().get_object_ids(1, ids))
                    return false;
                for (const std::int64_t id : ids)
                    if (wiring().Documents().GetHeaderName(id) == name)
                        found = id;
                return found != 0;
            },
            kProgramWait);
        return found;
    }

    // Started as main starts it: the connect dialog it opens at start takes
    // the user's name and temporary pass phrase, and the first-login forms
    // are answered. True once the session settled online with the welcome
    // document uploaded; finished tells whether every form came.
    // The first of the office answers the policy wizard with the policy;
    // with password reset on, the security wizard asks the questions too.
    bool FirstLogin(const QString& temporary, bool first_of_office, bool& finished,
                    const SecurityPolicyAnswers& policy = {})
    {
        ModalScript script;
        AnswerConnectDialog(script, temporary);
        if (first_of_office)
            AnswerSecurityPolicy(script, policy);
        AnswerSecurityWizard(script, ChosenPassphraseOf(user), policy.enable_password_reset);
        if (!app.InitInstance())
            return false;
        const bool settled =
            WaitUntil([&] { return Settled() && UploadsSettled(wiring(), true); }, kProgramWait);
        finished = script.finished();
        if (settled)
            ShowDocumentsArea(wiring());
        return settled && connection() == "Online";
    }

    // Started as main starts it by a user whose account the office holds,
    // on a computer that has none of the user's data yet: the connect dialog
    // it opens at start takes the name and pass phrase. True once the
    // session settled online.
    bool LaterLogin(const QString& passphrase)
    {
        ModalScript script;
        AnswerConnectDialog(script, passphrase);
        if (!app.InitInstance())
            return false;
        const bool settled =
            WaitUntil([&] { return Settled() && UploadsSettled(wiring(), true); }, kProgramWait);
        if (settled)
            ShowDocumentsArea(wiring());
        return settled && script.finished() && connection() == "Online";
    }

    // Signs the user's key from "Key &Signing...", allowing transitive trust
    // when the confirmation offers it; the script answers the dialogs.
    bool SignKeyOf(ModalScript& script, const std::string& other) const
    {
        script.Expect(QStringLiteral("Vellumcrest - Key Signing"))
            .Run([other](QWidget* window) {
                auto& dialog = static_cast<security::CKeySigningDialog&>(*window);
                if (HTREEITEM item = dialog.Tree().FindUserItem(other)) {
                    dialog.Tree().SetCurrentItem(item);
                    static_cast<QAbstractButton*>(FindControl(&dialog, security::kIdSignKey))->click();
                }
            })
            .Press(QStringLiteral("OK"));
        script.Expect(QStringLiteral("Vellumcrest - Sign Key")).Press(QStringLiteral("Yes"));
        return Run(kKeySigningCommand);
    }

    const std::string user;
    app::CClientApp app;

private:
    void AnswerConnectDialog(ModalScript& script, const QString& passphrase) const
    {
        script.Expect(QStringLiteral("Vellumcrest - Connect to Server"))
            .Run([this](QWidget*) {
                client().get_crypto_manager().set_passphrase_hash_clock(&FastPassphraseHashClock);
            })
            .Type(QString::number(shell::CConnectDlg::kIdUserName), QString::fromStdString(user));
        script
            .Run([passphrase](QWidget* dialog) {
                if (auto* field =
                        dialog->findChild<CObfuscatedEdit*>(QString::number(shell::CConnectDlg::kIdPassword)))
                    QTest::keyClicks(field, passphrase);
            })
            .Press(QStringLiteral("OK"));
    }
};

// The office with alice (officer) and bob, provisioned by the office program
// in store and served on a free loopback port; the "Local office" profile
// names alice and keeps the users' data in data. Their temporary pass
// phrases, or false with the reason in error.
inline bool ServeTwoPersonOffice(OfficeProgram& office, const QString& store, const QString& data,
                                 QString& alice, QString& bob, QString& error)
{
    if (!office.Init(store, "local", error))
        return false;
    alice = office.AddUser(store, "alice", {"--officer"}, error);
    if (alice.isEmpty())
        return false;
    bob = office.AddUser(store, "bob", {}, error);
    if (bob.isEmpty())
        return false;
    const std::uint16_t port = office.Serve(store, error);
    if (port == 0)
        return false;
    QDir().mkpath(data);
    QTextStream errors(&error);
    const int profile_exit =
        app::RunProfileTool({"--name", "Local office", "--host", "127.0.0.1", "--port", QString::number(port),
                             "--user", "alice", "--office", "local", "--data-directory", data},
                            errors);
    errors.flush();
    if (profile_exit != 0)
        error.prepend(QStringLiteral("profile tool exited with %1: ").arg(profile_exit));
    return profile_exit == 0;
}

// Picks the menu entry of the next pop-up menu that opens (a person's
// click on it), from the event loop the menu runs.
class PopupMenuChoice
{
public:
    explicit PopupMenuChoice(QString entry) : entry_(std::move(entry))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { Poll(); });
        timer_.start();
    }
    bool chosen() const { return chosen_; }

private:
    void Poll()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || chosen_)
            return;
        for (QAction* action : menu->actions()) {
            if (action->text().remove(QLatin1Char('&')) == entry_ && action->isEnabled()) {
                chosen_ = true;
                timer_.stop();
                menu->close();
                action->trigger();
                return;
            }
        }
    }

    QString entry_;
    QObject context_;
    QTimer timer_;
    bool chosen_ = false;
};

} // namespace vc::test
