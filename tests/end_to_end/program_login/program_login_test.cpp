// The program as a person first meets it: the office program provisions an
// office in a temporary folder and serves it on a free loopback port; the
// application object, built as main builds it (real message boxes, connect at
// start), logs the first officer in with her temporary pass phrase, the
// first-login forms are answered, the window goes online, disconnects, and a
// second login needs no form. Closing the window while online disconnects
// first. A picture of the online window is kept in the test's output folder.
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "app/profile_tool.h"
#include "end_to_end/program_login/office_program.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "support/temp_dir.h"
#include "support/ui/first_login_script.h"
#include "support/ui/modal_script.h"
#include "support/ui/scoped_environment.h"
#include "support/ui/wait_until.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/frame_parts/host_splash_view.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace vc::app {
namespace {

// Waits, never a measure: the pass phrases are hashed at full strength.
constexpr int kLoginWait = 180000;
const QString kChosenPassphrase = QStringLiteral("alice chose this pass phrase");

// HOME and the XDG folders point into a temporary folder for the test's life.
class PrivateHome
{
public:
    explicit PrivateHome(const std::filesystem::path& home)
    {
        const std::vector<std::pair<const char*, std::filesystem::path>> folders{
            {"HOME", home},
            {"XDG_CONFIG_HOME", home / ".config"},
            {"XDG_DATA_HOME", home / ".local/share"},
            {"XDG_CACHE_HOME", home / ".cache"},
            {"XDG_STATE_HOME", home / ".local/state"}};
        for (const auto& [name, folder] : folders) {
            std::filesystem::create_directories(folder);
            variables_.push_back(std::make_unique<test::ScopedEnvironmentVariable>(
                name, QByteArray::fromStdString(folder.string())));
        }
    }

private:
    std::vector<std::unique_ptr<test::ScopedEnvironmentVariable>> variables_;
};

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
    // The output folder of this test, below the folder ctest runs it in.
    static QString OutputFolder()
    {
        const QString folder = QDir::current().filePath(QStringLiteral("test-output/program_login"));
        QDir().mkpath(folder);
        return folder;
    }

    test::TempDir root_;
    PrivateHome home_{root_ / "home"};
    test::OfficeProgram office_;
    const QString store_ = Folder(root_ / "office");
    const QString data_ = Folder(root_ / "data");
};

TEST_F(ProgramLogin, TheFirstOfficerGoesOnlineDisconnectsAndLogsInAgainWithNoForm)
{
    QString error;
    ASSERT_FALSE(office_.Run({"init", "--store", store_, "--office", "local"}, error).isEmpty())
        << error.toStdString();
    const QString added = office_.Run({"add-user", "--store", store_, "--user", "alice", "--officer"}, error);
    const QString temporary = test::OfficeProgram::TemporaryPassphrase(added);
    ASSERT_FALSE(temporary.isEmpty()) << added.toStdString() << error.toStdString();
    const std::uint16_t port = office_.Serve(store_, error);
    ASSERT_NE(port, 0) << error.toStdString();
    // As the run script does: the data folder exists before the program starts.
    ASSERT_TRUE(QDir().mkpath(data_));
    QString profile_errors;
    QTextStream errors(&profile_errors);
    ASSERT_EQ(
        RunProfileTool({"--name", "Local office", "--host", "127.0.0.1", "--port", QString::number(port),
                        "--user", "alice", "--office", "local", "--data-directory", data_},
                       errors),
        0)
        << profile_errors.toStdString();

    // Every window the program opens is answered here; a message box fails the script.
    auto first = std::make_unique<test::ModalScript>();
    test::AnswerConnectDialog(*first, temporary);
    test::AnswerSecurityPolicy(*first, 0);
    test::AnswerSecurityWizard(*first, kChosenPassphrase);
    CClientApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& window = Window(app);
    ASSERT_TRUE(test::WaitUntil([&] { return SettledOnline(app); }, kLoginWait))
        << ConnectionPane(app).toStdString();
    EXPECT_TRUE(first->finished());
    first.reset();
    EXPECT_EQ(window.windowTitle(), "Vellumcrest - alice - local");
    const QString log_path = app.TraceLog().GetLogFilePath();
    EXPECT_EQ(log_path, data_ + "/vellumcrest_log.txt");
    const QString log = ReadAll(log_path);
    EXPECT_TRUE(log.contains(" - Logging in...\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(" - Connected to Vellumcrest\n")) << log.toStdString();
    EXPECT_TRUE(window.grab().save(OutputFolder() + "/online-window.png"));

    {
        SCOPED_TRACE("disconnect");
        const test::ModalScript no_window;
        Run(app, shell::CMainFrameSession::kDisconnectCommand);
        ASSERT_TRUE(test::WaitUntil([&] { return ConnectionPane(app) == "Disconnected"; }, kLoginWait));
        EXPECT_EQ(window.centralWidget(), window.SplashView());
        EXPECT_EQ(window.windowTitle(), "Vellumcrest");
    }
    {
        SCOPED_TRACE("the second login");
        test::ModalScript second;
        test::AnswerConnectDialog(second, kChosenPassphrase);
        Run(app, shell::CMainFrameSession::kConnectCommand);
        ASSERT_TRUE(test::WaitUntil([&] { return SettledOnline(app); }, kLoginWait))
            << ConnectionPane(app).toStdString();
        EXPECT_TRUE(second.finished());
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

} // namespace
} // namespace vc::app
