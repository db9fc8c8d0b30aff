// The program's window logs in to the stand-in office in process over
// loopback: the connect dialog from the menu with the pass phrase typed in,
// the engine's messages handed to the session logic, the status bar's
// connection pane "Online" once the login completes, and "Disconnected"
// after the Disconnect command. The panes follow: the host view while the
// session is shown, the session's lines in its log pane, the splash after. A freshly
// provisioned office's first officer answers the first-login forms and goes
// online without a refused request, and while online the window is ready
// for another client's package only when nothing holds it. The office's wait
// after failed logins reaches the person in the refusal's box. A mail still
// being sent goes on through a close that is refused or declined, and is
// cancelled by one that goes ahead.
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "server/store/office_provisioning.h"
#include "support/log_capture.h"
#include "support/ui/first_login_script.h"
#include "support/ui/handover_runtime.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wait_until.h"
#include "support/ui/window_over_office.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/messages/mail/scripted_smtp_server.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/connect/connect_settings.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

namespace vc::app {
namespace {

constexpr int kLoginWait = 30000;

// Whether the watched widget was ever shown.
class ShowWatcher : public QObject
{
public:
    bool shown = false;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        shown = shown || event->type() == QEvent::Show;
        return false;
    }
};

using test::WindowOverOffice;

// The office in memory has no security policy while its users hold key
// sets: the login completes in the engine, the window's login-time checks
// refuse it, tell the user and disconnect.
TEST_F(WindowOverOffice, ALoginTheChecksRefuseEndsDisconnectedWithTheUserTold)
{
    WriteOfficeProfile("alice");
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    MainFrameWiring& wiring = *app.Wiring();
    wiring.Client().get_crypto_manager().set_passphrase_hash_clock(&test::FakeClock::tick);
    prompter.Answer(PromptAnswer::Ok);
    shell::CHostView* host = wiring.Panes().HostView();
    ASSERT_NE(host, nullptr);
    ShowWatcher session_view;
    host->installEventFilter(&session_view);
    QStringList logged;
    QObject::connect(host->LogView()->model(), &QAbstractItemModel::rowsInserted, host,
                     [&logged, host](const QModelIndex&, int first, int last) {
                         for (int row = first; row <= last; ++row)
                             logged << host->LogView()->topLevelItem(row)->text(0);
                     });

    test::ModalScript script;
    ConnectAs(script, "alice");
    Run(app, shell::CMainFrameSession::kConnectCommand);
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(wiring.Profile().password.IsEmpty());
    EXPECT_NE(wiring.Data().GetSessionState(), shell::FrameSessionState::Disconnected);

    ASSERT_TRUE(test::WaitUntil([&] { return !prompter.asked().empty(); }, kLoginWait));
    EXPECT_TRUE(prompter.asked()[0].text.contains("The login-time security checks could not be completed"))
        << prompter.asked()[0].text.toStdString();
    // The orderly disconnect ends with the engine's own "disconnected".
    ASSERT_TRUE(test::WaitUntil([&] { return ConnectionPane(app) == "Disconnected"; }, kLoginWait))
        << ConnectionPane(app).toStdString();
    EXPECT_EQ(wiring.Data().GetSessionState(), shell::FrameSessionState::Disconnected);
    EXPECT_FALSE(wiring.Central().IsLoggedIn());
    EXPECT_EQ(ConnectionPane(app), "Disconnected");
    EXPECT_EQ(app.MainWindow()->windowTitle(), "Vellumcrest");
    EXPECT_TRUE(session_view.shown);
    EXPECT_TRUE(logged.contains("Logging in...")) << logged.join('|').toStdString();
    EXPECT_TRUE(logged.contains("Connected to Vellumcrest")) << logged.join('|').toStdString();
    EXPECT_EQ(app.MainWindow()->centralWidget(), static_cast<CMainFrame*>(app.MainWindow())->SplashView());
    app.ExitInstance(0);
}

// A freshly provisioned office served from its folder: its first officer
// configures the security policy and chooses her pass phrase at her first login.
class WindowOverNewOffice : public test::WindowOverProvisionedOffice
{
protected:
    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        ProvisionOffice("solo", {{"alice", true}});
    }

    // Alice's first login from the menu: the connect dialog, then the
    // policy and security forms; true once the checks' update is answered.
    bool FirstLoginSettles(CClientApp& app, test::ModalScript& script)
    {
        return LoginThroughWindow(app, script, "alice");
    }
};

// The checks queue the policy and key update while the window is online;
// nothing is refused on the way to the user's "Online" status.
TEST_F(WindowOverNewOffice, TheFirstOfficersFirstLoginGoesOnlineWithNoRefusedRequest)
{
    WriteOfficeProfile("alice", "solo", office_->port());
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    MainFrameWiring& wiring = *app.Wiring();
    test::ModalScript script;
    ASSERT_TRUE(FirstLoginSettles(app, script));
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(prompter.asked().empty()) << prompter.asked()[0].text.toStdString();
    EXPECT_TRUE(wiring.Data().IsOnline(true));
    EXPECT_EQ(ConnectionPane(app), "Online");
    // Nothing listed as open holds off the idle lockout: the session's
    // secure-delete flush dialog is listed only while it is shown.
    EXPECT_EQ(wiring.Data().Popups().size(), 0u);
    EXPECT_EQ(wiring.Session().UserStatus(), "Online");
    EXPECT_EQ(app.MainWindow()->windowTitle(), "Vellumcrest - alice - solo");

    // The session ends in order before the office goes.
    Run(app, shell::CMainFrameSession::kDisconnectCommand);
    ASSERT_TRUE(test::WaitUntil([&] { return ConnectionPane(app) == "Disconnected"; }, kLoginWait))
        << ConnectionPane(app).toStdString();
    EXPECT_TRUE(prompter.asked().empty());
    app.ExitInstance(0);
}

// An office whose first failed login for a name makes the next proof wait
// an hour: the second wrong try is refused unchecked, and the person reads
// how long to wait rather than only that the login failed.
class WindowOverThrottlingOffice : public test::WindowOverProvisionedOffice
{
protected:
    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        office_options_.login_throttle.free_user_failures = 0;
        office_options_.login_throttle.first_delay = std::chrono::hours(1);
        office_options_.login_throttle.longest_delay = std::chrono::hours(1);
        ProvisionOffice("solo", {{"alice", true}});
    }
};

TEST_F(WindowOverThrottlingOffice, TheOfficesWaitAfterFailedLoginsIsShownWithAuthenticationFailed)
{
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    MainFrameWiring& wiring = *app.Wiring();
    wiring.Client().get_crypto_manager().set_passphrase_hash_clock(&test::FakeClock::tick);
    WriteOfficeProfile("alice", "solo", office_->port());
    for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        test::ModalScript script;
        prompter.Answer(PromptAnswer::Ok);
        test::AnswerConnectDialog(script, QStringLiteral("not alice's pass phrase"));
        Run(app, shell::CMainFrameSession::kConnectCommand);
        ASSERT_TRUE(test::WaitUntil([&] { return prompter.asked().size() == attempt; }, kLoginWait));
        EXPECT_TRUE(script.finished());
        // A person's next Connect finds the refused session closed.
        ASSERT_TRUE(test::WaitUntil([&] { return wiring.Engine().get_state() == shell::EnginePort::kClosed; },
                                    kLoginWait));
    }
    EXPECT_EQ(prompter.asked()[0].text, "Authentication failed\n\nlogin failed");
    // An hour less the moments the second try took.
    const QString waited = prompter.asked()[1].text;
    EXPECT_TRUE(
        waited.startsWith("Authentication failed\n\nfailed logins make this login wait: try again in 3"))
        << waited.toStdString();
    EXPECT_TRUE(waited.endsWith(" seconds")) << waited.toStdString();
    EXPECT_FALSE(wiring.Data().IsOnline(true));
    app.ExitInstance(0);
}

// A pop-up that is merely listed, as an open dialog is.
class ListedPopup final : public RegisteredPopup
{
public:
    void Kill() override { MarkKilled(); }
};

TEST_F(WindowOverNewOffice, AnOnlineWindowIsReadyForAnotherClientOnlyWhenNothingHoldsIt)
{
    test::HandoverRuntimeFolder runtime;
    WriteOfficeProfile("alice", "solo", office_->port());
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    MainFrameWiring& wiring = *app.Wiring();
    test::ModalScript script;
    ASSERT_TRUE(FirstLoginSettles(app, script));

    // Another client of ours, named after our parent (it runs as long as we do).
    const std::int64_t window = QCoreApplication::applicationPid();
    const shell::HandoverClient asker(runtime.path(), shell::HandoverClient::kDefaultTimeoutMilliseconds,
                                      static_cast<std::int64_t>(::getppid()));
    const auto ask_ready = [&] {
        bool ready = false;
        EXPECT_TRUE(test::OffThread([&] { return asker.AskReady(window, ready); }));
        return ready;
    };
    std::string names;
    EXPECT_TRUE(test::OffThread([&] { return asker.AskNames(window, names); }));
    EXPECT_EQ(names, "alice - solo");
    EXPECT_TRUE(ask_ready());

    std::optional<ListedPopup> popup;
    struct Hold
    {
        const char* what;
        std::function<void(bool)> set;
    };
    const Hold holds[] = {
        {"command guard held", [&](bool on) { wiring.Commanding().Commands().CommandGuard() = on; }},
        {"locked out", [&](bool on) { wiring.Data().SetLockedOut(on); }},
        {"pop-up open",
         [&](bool on) {
             if (on)
                 popup.emplace();
             else
                 popup.reset();
         }},
        {"network busy", [&](bool on) { wiring.Data().SetNetworkBusy(on); }},
    };
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.what);
        hold.set(true);
        EXPECT_FALSE(ask_ready());
        hold.set(false);
        EXPECT_TRUE(ask_ready());
    }

    // A ready window hands the package to the central interface, which
    // refuses a folder that is not a private folder of ours.
    const test::LogCapture log;
    bool accepted = true;
    EXPECT_TRUE(test::OffThread([&] { return asker.SendCopy(window, "/tmp/package/", accepted); }));
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(
        log.contains_prefix("CCentralInterface::AcceptInterOfficeCopy: package /tmp/package/ refused - "));

    Run(app, shell::CMainFrameSession::kDisconnectCommand);
    ASSERT_TRUE(test::WaitUntil([&] { return ConnectionPane(app) == "Disconnected"; }, kLoginWait));
    app.ExitInstance(0);
}

TEST_F(WindowOverNewOffice, AMailBeingSentGoesOnThroughARefusedCloseAndEndsWithOneThatGoesAhead)
{
    WriteOfficeProfile("alice", "solo", office_->port());
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    MainFrameWiring& wiring = *app.Wiring();
    test::ModalScript script;
    ASSERT_TRUE(FirstLoginSettles(app, script));
    QMainWindow* window = app.MainWindow();
    shell::MailMessage message;
    message.from_address = QStringLiteral("alice@example.org");
    message.to_address = QStringLiteral("bob@example.org");
    message.subject = QStringLiteral("Welcome");
    message.body = QStringLiteral("Your account is ready.");

    struct Refusal
    {
        const char* what;
        std::function<void(bool)> set;
    };
    const Refusal refusals[] = {
        {"locked out", [&](bool on) { wiring.Data().SetLockedOut(on); }},
        {"a command running", [&](bool on) { wiring.Commanding().Commands().CommandGuard() = on; }},
        {"a transaction, and the user says No",
         [&](bool on) {
             wiring.Data().SetNetworkBusy(on);
             if (on)
                 prompter.Answer(PromptAnswer::No);
         }},
    };
    // Each close comes while the send waits for the server's greeting.
    vc::mail::test::SmtpScript slow;
    slow.hold_greeting = true;
    const auto send_while = [&](vc::mail::test::ScriptedSmtpServer& server,
                                const std::function<void()>& act) {
        wiring.Data().GetUserOptions().SetLocalItem(&COptions::LocalItems::smtp_server,
                                                    "127.0.0.1:" + std::to_string(server.port()));
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(test::WaitUntil([&] { return server.Connected(); }));
            act();
            server.ReleaseGreeting();
        });
        return wiring.Mail().Smtp().Send(message);
    };
    {
        vc::mail::test::ScriptedSmtpServer server(slow);
        const vc::Status sent = send_while(server, [&] {
            for (const Refusal& refusal : refusals) {
                SCOPED_TRACE(refusal.what);
                refusal.set(true);
                window->close();
                refusal.set(false);
                EXPECT_TRUE(window->isVisible());
            }
        });
        EXPECT_TRUE(sent.is_ok()) << sent.reason();
    }
    {
        vc::mail::test::ScriptedSmtpServer server(slow);
        const vc::Status sent = send_while(server, [&] {
            wiring.Data().SetNetworkBusy(true);
            prompter.Answer(PromptAnswer::Yes);
            window->close();
        });
        EXPECT_EQ(sent.reason(), "The email was not sent: sending was cancelled.");
    }
    ASSERT_TRUE(test::WaitUntil([&] { return !window->isVisible(); }, kLoginWait));
    app.ExitInstance(0);
}

} // namespace
} // namespace vc::app
