// The program as a person first meets it: the office program provisions an
// office in a temporary folder and serves it on a free loopback port; the
// application object, built as main builds it (real message boxes, connect at
// start), logs the first officer in with her temporary pass phrase, the
// first-login forms are answered, the window goes online, disconnects, and a
// second login needs no form. Closing the window while online disconnects
// first. A picture of the online window is kept in the test's output folder.
// Working offline afterwards starts the session from the local database: a
// working copy held open makes Disconnect ask first, and the clear temporary
// copies are overwritten before the session has ended. Clear copies that a
// session ending without a logout left are wiped at the next login.
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "app/profile_tool.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "support/shell/recording_wiper.h"
#include "support/temp_dir.h"
#include "support/ui/first_login_script.h"
#include "support/ui/modal_script.h"
#include "support/ui/office_program.h"
#include "support/ui/private_home.h"
#include "support/ui/uploads_settled.h"
#include "support/ui/wait_until.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/frame/menu_defaults.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/frame_parts/host_splash_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTextStream>

#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vc::app {
namespace {

// Waits, never a measure: the pass phrases are hashed at full strength.
constexpr int kLoginWait = 180000;
const QString kChosenPassphrase = test::ChosenPassphraseOf("alice");

class ProgramLogin : public ::testing::Test
{
protected:
    static QString Folder(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

    static CMainFrame& Window(const CClientApp& app) { return *static_cast<CMainFrame*>(app.MainWindow()); }
    static QString ConnectionPane(const CClientApp& app)
    {
        return Window(app).StatusBar()->PaneText(shell::CClientStatusBar::kConnectionPane);
    }
    // Online, the checks passed and the queued work (the status "Online"
    // among it) answered, and the connection pane shows that status.
    static bool SettledOnline(CClientApp& app)
    {
        MainFrameWiring& wiring = *app.Wiring();
        const shell::ActionPump& pump = wiring.Central().Pump();
        return wiring.Data().IsOnline(true) && wiring.Data().AreLoginChecksDone() && pump.Queue().IsEmpty() &&
               pump.Queue().CurrentAction() == nullptr && app.Wiring()->Session().UserStatus() == "Online" &&
               ConnectionPane(app) == "Online";
    }
    static void Run(const CClientApp& app, int command_id)
    {
        QAction* action = Window(app).CommandAction(command_id);
        ASSERT_NE(action, nullptr);
        action->trigger();
    }
    static QString ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The first login's windows answered: the connect dialog with the
    // temporary pass phrase, the security policy at its lowest level and
    // the security wizard (its password page kept as the picture given).
    static std::unique_ptr<test::ModalScript> FirstLoginScript(const QString& temporary,
                                                               const QString& password_picture = {})
    {
        auto script = std::make_unique<test::ModalScript>();
        test::AnswerConnectDialog(*script, temporary);
        test::AnswerSecurityPolicy(*script, 0);
        test::AnswerSecurityWizard(*script, kChosenPassphrase, false, password_picture);
        return script;
    }
    // Disconnect, with no window opening; answers whether the connection
    // pane came to say so.
    static bool Disconnect(const CClientApp& app)
    {
        const test::ModalScript no_window;
        Run(app, shell::CMainFrameSession::kDisconnectCommand);
        return test::WaitUntil([&] { return ConnectionPane(app) == "Disconnected"; }, kLoginWait);
    }
    // Connect again with the chosen pass phrase, which asks no first-login
    // form; answers whether the program settled online.
    static bool LogInAgain(CClientApp& app)
    {
        test::ModalScript second;
        test::AnswerConnectDialog(second, kChosenPassphrase);
        Run(app, shell::CMainFrameSession::kConnectCommand);
        const bool online = test::WaitUntil([&] { return SettledOnline(app); }, kLoginWait);
        EXPECT_TRUE(second.finished());
        return online;
    }
    // The output folder of this test, below the folder ctest runs it in.
    static QString OutputFolder()
    {
        const QString folder = QDir::current().filePath(QStringLiteral("test-output/program_login"));
        QDir().mkpath(folder);
        return folder;
    }

    // The office provisioned with alice as its first officer and served, and
    // the "Local office" profile written as the run script does; her
    // temporary pass phrase, or empty after a failure.
    QString ServeOfficeWithFirstOfficer()
    {
        QString error;
        if (!office_.Init(store_, "local", error)) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        const QString temporary = office_.AddUser(store_, "alice", {"--officer"}, error);
        const std::uint16_t port = temporary.isEmpty() ? 0 : office_.Serve(store_, error);
        if (port == 0) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        // As the run script does: the data folder exists before the program starts.
        QDir().mkpath(data_);
        QString profile_errors;
        QTextStream errors(&profile_errors);
        if (RunProfileTool({"--name", "Local office", "--host", "127.0.0.1", "--port", QString::number(port),
                            "--user", "alice", "--office", "local", "--data-directory", data_},
                           errors) != 0) {
            ADD_FAILURE() << profile_errors.toStdString();
            return {};
        }
        return temporary;
    }

    test::TempDir root_;
    test::PrivateHome home_{root_ / "home"};
    test::OfficeProgram office_;
    const QString store_ = Folder(root_ / "office");
    const QString data_ = Folder(root_ / "data");
};

TEST_F(ProgramLogin, TheFirstOfficerGoesOnlineDisconnectsAndLogsInAgainWithNoForm)
{
    const QString temporary = ServeOfficeWithFirstOfficer();
    ASSERT_FALSE(temporary.isEmpty());

    // Every window the program opens is answered here; a message box fails the script.
    auto first = FirstLoginScript(temporary, OutputFolder() + "/user-security-password.png");
    CClientApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& window = Window(app);
    ASSERT_TRUE(test::WaitUntil([&] { return SettledOnline(app); }, kLoginWait))
        << ConnectionPane(app).toStdString();
    EXPECT_TRUE(first->finished());
    first.reset();
    // The first login's welcome document is uploaded and its work file wiped.
    ASSERT_TRUE(test::WaitUntil([&] { return test::UploadsSettled(*app.Wiring(), true); }, kLoginWait));
    EXPECT_EQ(window.windowTitle(), "Vellumcrest - alice - local");
    const QString log_path = app.TraceLog().GetLogFilePath();
    EXPECT_EQ(log_path, data_ + "/vellumcrest_log.txt");
    const QString log = ReadAll(log_path);
    EXPECT_TRUE(log.contains(" - Logging in...\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(" - Connected to Vellumcrest\n")) << log.toStdString();
    EXPECT_TRUE(window.grab().save(OutputFolder() + "/online-window.png"));

    {
        SCOPED_TRACE("disconnect");
        ASSERT_TRUE(Disconnect(app));
        EXPECT_EQ(window.centralWidget(), window.SplashView());
        EXPECT_EQ(window.windowTitle(), "Vellumcrest");
    }
    {
        SCOPED_TRACE("the second login");
        ASSERT_TRUE(LogInAgain(app)) << ConnectionPane(app).toStdString();
    }
    {
        SCOPED_TRACE("closing while online");
        const test::ModalScript no_window;
        window.close();
        EXPECT_TRUE(window.isVisible());
        ASSERT_TRUE(test::WaitUntil([&] { return !window.isVisible(); }, kLoginWait));
        EXPECT_EQ(app.Wiring()->Client().get_state(), vellumcrest_client::kClosed);
    }
    app.ExitInstance(0);
}

TEST_F(ProgramLogin, WorkingOfflineStartsTheSessionAndItsEndWipesTheClearCopies)
{
    const QString temporary = ServeOfficeWithFirstOfficer();
    ASSERT_FALSE(temporary.isEmpty());
    auto first = FirstLoginScript(temporary);
    CClientApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& window = Window(app);
    MainFrameWiring& wiring = *app.Wiring();
    test::RecordingWiper wiper;
    wiring.SecureDeleter().SetWiper(&wiper);
    ASSERT_TRUE(test::WaitUntil([&] { return SettledOnline(app); }, kLoginWait));
    first.reset();
    // The first login's welcome document is uploaded from a work file that
    // is wiped once the office holds it.
    ASSERT_TRUE(test::WaitUntil(
        [&] { return wiper.wiped().size() == 1 && test::UploadsSettled(wiring, true); }, kLoginWait));
    // Nothing is left to wipe, so no flush window opens.
    ASSERT_TRUE(Disconnect(app));

    {
        SCOPED_TRACE("work offline");
        test::ModalScript offline;
        test::AnswerConnectDialog(offline, kChosenPassphrase, true);
        Run(app, shell::CMainFrameSession::kConnectCommand);
        ASSERT_TRUE(test::WaitUntil([&] { return wiring.Data().IsOffline(true); }, kLoginWait));
        EXPECT_TRUE(offline.finished());
    }
    EXPECT_TRUE(wiring.Central().IsLoggedIn());
    EXPECT_TRUE(wiring.Central().Pump().IsStarted());
    EXPECT_EQ(window.centralWidget(), wiring.Panes().HostView());
    EXPECT_EQ(window.windowTitle(), "Vellumcrest - alice - local");
    EXPECT_EQ(ConnectionPane(app), "Working Offline/Read-only");
    QMenu* messages = window.AreaMenuOf(shell::CommandOwner::Messages);
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->defaultAction(), window.CommandAction(shell::MenuDefaults::kViewMessageCommand));

    const QString root = data_ + "/alice - local/";
    ASSERT_TRUE(QDir().mkpath(root + "work") && QDir().mkpath(root + "temp"));
    {
        SCOPED_TRACE("a working copy open in its application");
        const QString working_copy = root + "work/report.txt";
        QFile held(working_copy);
        ASSERT_TRUE(held.open(QIODevice::WriteOnly));
        held.write("draft");
        held.flush();
        ASSERT_EQ(flock(held.handle(), LOCK_EX | LOCK_NB), 0);
        test::ModalScript asked;
        asked.Expect("Vellumcrest - Disconnect Warning").Press("No");
        Run(app, shell::CMainFrameSession::kDisconnectCommand);
        // The question comes from the request queue's disconnect step; "No"
        // drops the step that would disconnect.
        const shell::ActionQueue& queue = wiring.Central().Pump().Queue();
        ASSERT_TRUE(
            test::WaitUntil([&] { return queue.IsEmpty() && queue.CurrentAction() == nullptr; }, kLoginWait));
        EXPECT_TRUE(asked.finished());
        EXPECT_TRUE(wiring.Data().IsOffline(true));
    }

    SCOPED_TRACE("the session's end");
    const QByteArray clear = QByteArray("the clear copy of a version ").repeated(4000);
    {
        QFile copy(root + "temp/version.txt");
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(clear);
    }
    // The worker waits at the file until the flush dialog is up.
    wiper.Close();
    test::ModalScript flush;
    flush.Expect("Vellumcrest - Secure Delete").Run([&wiper](QWidget*) { wiper.Open(); });
    Run(app, shell::CMainFrameSession::kDisconnectCommand);
    ASSERT_TRUE(test::WaitUntil([&] { return ConnectionPane(app) == "Disconnected"; }, kLoginWait));
    EXPECT_TRUE(flush.finished());
    // The working copy went into the encrypted local state first, then to
    // the wipe with the temporary copy.
    std::vector<test::RecordingWiper::Wiped> wiped = wiper.wiped();
    wiped.erase(wiped.begin());
    ASSERT_EQ(wiped.size(), 2u);
    std::sort(wiped.begin(), wiped.end(), [](const auto& a, const auto& b) { return a.before < b.before; });
    EXPECT_EQ(wiped[0].before, QByteArray("draft"));
    EXPECT_EQ(wiped[1].outcome, shell::WipeOutcome::Wiped);
    EXPECT_EQ(wiped[1].before, clear);
    EXPECT_EQ(wiped[1].after.size(), clear.size());
    EXPECT_FALSE(wiped[1].after.contains("the clear copy")) << "overwritten, not only unlinked";
    EXPECT_FALSE(QFile::exists(root + "temp/version.txt"));
    EXPECT_TRUE(QDir(root + "wipe").isEmpty());
    EXPECT_FALSE(QFile::exists(root + "work/report.txt")) << "no working copy stays in clear";
    EXPECT_FALSE(wiring.Central().IsLoggedIn());

    window.close();
    ASSERT_TRUE(test::WaitUntil([&] { return !window.isVisible(); }, kLoginWait));
    wiring.SecureDeleter().SetWiper(nullptr);
    app.ExitInstance(0);
}

// A session that ended without a logout (the program killed) left a clear
// copy in the temporary folder, where no logout wiped it: the next login
// hands it to the wipe while that session runs.
TEST_F(ProgramLogin, TheNextLoginWipesTheClearCopiesASessionLeftWithoutALogout)
{
    const QString temporary = ServeOfficeWithFirstOfficer();
    ASSERT_FALSE(temporary.isEmpty());
    auto first = FirstLoginScript(temporary);
    // Outlives the program, which may still wipe while it ends.
    test::RecordingWiper wiper;
    CClientApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& window = Window(app);
    MainFrameWiring& wiring = *app.Wiring();
    ASSERT_TRUE(test::WaitUntil([&] { return SettledOnline(app); }, kLoginWait));
    first.reset();
    ASSERT_TRUE(test::WaitUntil([&] { return test::UploadsSettled(wiring, true); }, kLoginWait));
    ASSERT_TRUE(Disconnect(app));

    // The temporary folder as the killed session left it.
    const QString temp = data_ + "/alice - local/temp/";
    const QByteArray clear = QByteArray("the clear copy of a version ").repeated(4000);
    ASSERT_TRUE(QDir().mkpath(temp));
    {
        QFile copy(temp + "version.txt");
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        ASSERT_EQ(copy.write(clear), clear.size());
    }
    wiring.SecureDeleter().SetWiper(&wiper);
    {
        SCOPED_TRACE("the next login");
        ASSERT_TRUE(LogInAgain(app));
    }
    const auto wiped_copy = [&wiper, &clear]() -> std::optional<test::RecordingWiper::Wiped> {
        for (const test::RecordingWiper::Wiped& wiped : wiper.wiped())
            if (wiped.before == clear)
                return wiped;
        return std::nullopt;
    };
    // Not an assertion: the window still closes and takes the wiper off.
    EXPECT_TRUE(test::WaitUntil([&] { return wiped_copy().has_value(); }, kLoginWait))
        << "the clear copy waits for the next logout";
    EXPECT_TRUE(wiring.Central().IsLoggedIn());
    if (const std::optional<test::RecordingWiper::Wiped> wiped = wiped_copy()) {
        EXPECT_EQ(wiped->outcome, shell::WipeOutcome::Wiped);
        EXPECT_EQ(wiped->after.size(), clear.size());
        EXPECT_FALSE(wiped->after.contains("the clear copy")) << "overwritten, not only unlinked";
    }
    EXPECT_FALSE(QFile::exists(temp + "version.txt"));
    // The wiper records the copy before the queue lets go of it: a close
    // before then would flush the queue behind its progress window.
    ASSERT_TRUE(test::WaitUntil([&] { return wiring.SecureDeleter().IsIdle(); }, kLoginWait));

    {
        const test::ModalScript no_window;
        window.close();
        ASSERT_TRUE(test::WaitUntil([&] { return !window.isVisible(); }, kLoginWait));
    }
    wiring.SecureDeleter().SetWiper(nullptr);
    app.ExitInstance(0);
}

} // namespace
} // namespace vc::app
