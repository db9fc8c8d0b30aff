// The program's window logs in to the stand-in office in process over
// loopback: the connect dialog from the menu with the pass phrase typed in,
// the engine's messages handed to the session logic, the status bar's
// connection pane "Online" once the login completes, and "Disconnected"
// after the Disconnect command. The panes follow: the host view while the
// session is shown, the session's lines in its log pane, the splash after. A freshly
// provisioned office's first officer answers the first-login forms and goes
// online without a refused request, and while online the window is ready
// for another client's package only when nothing holds it.
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "end_to_end/end_to_end_support.h"
#include "server/store/office_provisioning.h"
#include "support/log_capture.h"
#include "support/ui/first_login_script.h"
#include "support/ui/handover_runtime.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wait_until.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/connect/connect_settings.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <functional>
#include <optional>
#include <sstream>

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

class WindowOverOffice : public test::EndToEnd
{
protected:
    // The last profile names the office on loopback and a data folder of the test's.
    void WriteOfficeProfile(const std::string& user, const char* office = "office", std::uint16_t on_port = 0)
    {
        shell::connection_parameters profile;
        profile.user_name = QString::fromStdString(user);
        profile.office_name = QString::fromLatin1(office);
        profile.data_directory = QString::fromStdString(data_.path().string());
        profile.intranet_server_host = QStringLiteral("127.0.0.1");
        profile.internet_server_host = QStringLiteral("127.0.0.1");
        profile.server_port = QString::number(on_port != 0 ? on_port : port());
        profile.keep_alive_timeout = QStringLiteral("30");
        shell::WriteProfileValues(QStringLiteral("Local office"), profile);
    }
    static QString ConnectionPane(const CClientApp& app)
    {
        return static_cast<CMainFrame*>(app.MainWindow())
            ->StatusBar()
            ->PaneText(shell::CClientStatusBar::kConnectionPane);
    }
    static void Run(const CClientApp& app, int command_id)
    {
        QAction* action = static_cast<CMainFrame*>(app.MainWindow())->CommandAction(command_id);
        ASSERT_NE(action, nullptr);
        action->trigger();
    }

    // The connect dialog: the user's pass phrase typed, then OK.
    static void ConnectAs(test::ModalScript& script, const std::string& user)
    {
        test::AnswerConnectDialog(script, QString::fromStdString(test::passphrase_of(user)));
    }

    test::TempDir data_;
};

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
class WindowOverNewOffice : public WindowOverOffice
{
protected:
    void SetUp() override
    {
        WindowOverOffice::SetUp();
        Provision({"init", "--store", store_, "--office", "solo"}, "");
        Provision({"add-user", "--store", store_, "--user", "alice", "--officer"},
                  test::passphrase_of("alice"));
        ASSERT_TRUE(test::IsOk(office::office_server::start_on_folder(store_, {}, solo_)));
        office::office_session_settings settings = solo_->settings();
        settings.greeting.transport_security_level = 0;
        ASSERT_TRUE(test::IsOk(solo_->set_settings(settings)));
    }
    void TearDown() override
    {
        if (solo_)
            solo_->stop();
        WindowOverOffice::TearDown();
    }

    void Provision(const std::vector<std::string>& args, const std::string& passphrase)
    {
        std::istringstream in(passphrase + "\n");
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(office::run_office_command(args, {in, out, err}, &keys_.crypto), 0) << err.str();
    }

    // Alice's first login from the menu: the connect dialog, then the
    // policy and security forms; true once the checks' update is answered.
    bool FirstLoginSettles(CClientApp& app, test::ModalScript& script)
    {
        MainFrameWiring& wiring = *app.Wiring();
        wiring.Client().get_crypto_manager().set_passphrase_hash_clock(&test::FakeClock::tick);
        ConnectAs(script, "alice");
        test::AnswerSecurityPolicy(script, 0);
        test::AnswerSecurityWizard(script, QStringLiteral("alice chose this one"));
        Run(app, shell::CMainFrameSession::kConnectCommand);
        const shell::ActionPump& pump = wiring.Central().Pump();
        return test::WaitUntil(
            [&] {
                return wiring.Data().AreLoginChecksDone() && pump.Queue().IsEmpty() &&
                       pump.Queue().CurrentAction() == nullptr;
            },
            kLoginWait);
    }

    test::TempDir folder_;
    std::string store_ = (folder_.path() / "solo").string();
    std::unique_ptr<office::office_server> solo_;
};

// The checks queue the policy and key update while the window is online;
// nothing is refused on the way to the user's "Online" status.
TEST_F(WindowOverNewOffice, TheFirstOfficersFirstLoginGoesOnlineWithNoRefusedRequest)
{
    WriteOfficeProfile("alice", "solo", solo_->port());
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

// A pop-up that is merely listed, as an open dialog is.
class ListedPopup final : public RegisteredPopup
{
public:
    void Kill() override { MarkKilled(); }
};

TEST_F(WindowOverNewOffice, AnOnlineWindowIsReadyForAnotherClientOnlyWhenNothingHoldsIt)
{
    test::HandoverRuntimeFolder runtime;
    WriteOfficeProfile("alice", "solo", solo_->port());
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

    // A ready window still refuses the package: it cannot import one.
    const test::LogCapture log;
    bool accepted = true;
    EXPECT_TRUE(test::OffThread([&] { return asker.SendCopy(window, "/tmp/package/", accepted); }));
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(log.contains_prefix("MainFrameHandover: package /tmp/package/ refused, this program cannot"));

    Run(app, shell::CMainFrameSession::kDisconnectCommand);
    ASSERT_TRUE(test::WaitUntil([&] { return ConnectionPane(app) == "Disconnected"; }, kLoginWait));
    app.ExitInstance(0);
}

} // namespace
} // namespace vc::app
