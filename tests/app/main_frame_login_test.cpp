// The program's window logs in to the stand-in office in process over
// loopback: the connect dialog from the menu with the pass phrase typed in,
// the engine's messages handed to the session logic, the status bar's
// connection pane "Online" once the login completes, and "Disconnected"
// after the Disconnect command. The panes follow: the host view while the
// session is shown, the session's lines in its log pane, the splash after.
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "end_to_end/end_to_end_support.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wait_until.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/shell/connect/connect_dlg.h"
#include "ui/shell/connect/connect_settings.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QAction>
#include <QEvent>
#include <QTest>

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
    void WriteOfficeProfile(const std::string& user)
    {
        shell::connection_parameters profile;
        profile.user_name = QString::fromStdString(user);
        profile.office_name = QStringLiteral("office");
        profile.data_directory = QString::fromStdString(data_.path().string());
        profile.intranet_server_host = QStringLiteral("127.0.0.1");
        profile.internet_server_host = QStringLiteral("127.0.0.1");
        profile.server_port = QString::number(port());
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
        script.Expect("Vellumcrest - Connect to Server")
            .Run([user](QWidget* dialog) {
                auto* password =
                    dialog->findChild<CObfuscatedEdit*>(QString::number(shell::CConnectDlg::kIdPassword));
                ASSERT_NE(password, nullptr);
                QTest::keyClicks(password, QString::fromStdString(test::passphrase_of(user)));
            })
            .Press("OK");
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
                             logged << host->LogView()->item(row)->text();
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

} // namespace
} // namespace vc::app
