// The application object as main runs it: the trace log in the last
// profile's data directory, the window, the About box, and a clean exit.
#include "app/about_dlg.h"
#include "app/client_app.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_folders.h"
#include "support/temp_dir.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wait_until.h"
#include "ui/components/hyperlink/hyperlink.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/profile/profile.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/shell/connect/connect_settings.h"
#include "ui/shell/connect/connection_parameters.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/frame_parts/host_splash_view.h"

#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QToolBar>

#include <gtest/gtest.h>
#include <optional>

namespace vc::app {
namespace {

// Call this before InitInstance: the log path the program reports afterwards is built from the
// directory stored here.
void WriteLastProfile(const QString& data_directory)
{
    shell::connection_parameters profile;
    profile.data_directory = data_directory;
    shell::WriteProfileValues(QStringLiteral("Local office"), profile);
}

TEST(ClientApp, TheLogOpensInTheLastProfilesDataDirectoryAndExitPutsTheHookBack)
{
    // Declared before the program, so the folder is still there when the program has been
    // destroyed and the log is read back.
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    WriteLastProfile(folder);
    // The hook is shared by the whole process, so its value is kept here to check that
    // ExitInstance restores what was set before, whatever that was.
    const LogHook before = GetLogHook();
    test::ScriptedPrompter prompter;
    {
        CClientApp app(prompter);
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(app.MainWindow(), nullptr);
        EXPECT_TRUE(app.MainWindow()->isVisible());
        EXPECT_EQ(app.MainWindow()->windowTitle(), "Vellumcrest");
        EXPECT_NE(qobject_cast<shell::CHostSplashView*>(app.MainWindow()->centralWidget()), nullptr);
        auto* status = qobject_cast<shell::CClientStatusBar*>(app.MainWindow()->statusBar());
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->PaneText(shell::CClientStatusBar::kConnectionPane), "Disconnected");
        EXPECT_EQ(GetLogFilePath(), folder + "/vellumcrest_log.txt");

        LogMessage("an engine line");
        // The exit code passes through unchanged, 3 in and 3 out, and the hook must already be
        // back while the program object still exists.
        EXPECT_EQ(app.ExitInstance(3), 3);
        EXPECT_EQ(GetLogHook(), before);
        EXPECT_TRUE(GetLogFilePath().isEmpty());
        // Logged after ExitInstance but before the destructor, so its absence from the file shows
        // that exit itself closed the log.
        LogMessage("after exit");
    }
    QFile file(folder + "/vellumcrest_log.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The line ends the file, so this also proves that nothing was written after it; the " - "
    // closes the prefix that comes before the message.
    EXPECT_TRUE(text.endsWith(" - an engine line\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("after exit"));
}

TEST(ClientApp, WithoutADataDirectoryTheFirstLineIsShownInABox)
{
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(GetLogFilePath().isEmpty());
    // Queued before the line is logged, because LogMessage itself asks the prompter and the
    // question is checked as soon as it returns.
    prompter.Answer(PromptAnswer::Ok);

    LogMessage("nowhere else to go");

    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_TRUE(prompter.asked()[0].text.endsWith(" - nowhere else to go"));
    app.ExitInstance(0);
}

TEST(ClientApp, FolderQuestionsAreAskedThroughTheProgramsPrompterWhileItRuns)
{
    test::TempDir dir;
    // Neither "new" nor "folder" exists yet, so a single Yes has to create both levels.
    const std::string missing = (dir.path() / "new" / "folder").string();
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    prompter.Answer(PromptAnswer::Yes);

    EXPECT_TRUE(VerifyDirectory(missing, true));

    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].text.toStdString(),
              "The directory \"" + missing + "\" does not exist.  Create it?");
    EXPECT_EQ(prompter.asked()[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(missing)).isDir());
    app.ExitInstance(0);
    // Once the program has ended, nobody is there to ask.
    EXPECT_FALSE(VerifyDirectory(missing + "-too", true));
    // Still one question: the second call returned false without asking. It used a different path
    // because the first folder exists by now and would have raised no question anyway.
    EXPECT_EQ(prompter.asked().size(), 1u);
}

TEST(ClientApp, TheWindowComesBackAtItsStoredPlaceAndSizeWithItsBars)
{
    const QRect placed(8, 34, 790, 480);
    test::ScriptedPrompter prompter;
    {
        CClientApp app(prompter);
        ASSERT_TRUE(app.InitInstance());
        QMainWindow* window = app.MainWindow();
        window->setGeometry(placed);
        // The hidden bar is the state that must survive. Both runs take whichever tool bar
        // findChild returns first, so a change in the order of the bars changes which one is
        // tested.
        window->findChild<QToolBar*>()->hide();
        window->close();
        // Waits until the window is really hidden before ExitInstance, instead of assuming that
        // close() has finished its work on return.
        ASSERT_TRUE(test::WaitUntil([&] { return !window->isVisible(); }, 5000));
        app.ExitInstance(0);
    }
    {
        // A second program object in the same process; it shares nothing with the first but the
        // stored settings and the prompter, so the place and the hidden bar can only come from the
        // profile.
        CClientApp app(prompter);
        ASSERT_TRUE(app.InitInstance());
        QMainWindow* window = app.MainWindow();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMaximized());
        EXPECT_EQ(window->geometry(), placed);
        EXPECT_TRUE(window->findChild<QToolBar*>()->isHidden()) << "the bars' state is restored";
        app.ExitInstance(0);
    }
    // A window stored maximised comes back maximised; the next one keeps it.
    ::Profile().WriteProfileString(QStringLiteral("Main Window Settings"),
                                   QStringLiteral("Main Window Position"), QStringLiteral("34 8 513 797 3"));
    // The string just written spells `placed` as top, left, bottom, right with inclusive edges: 34
    // and 8, then 34 + 480 - 1 = 513 and 8 + 790 - 1 = 797. The closing 3 is the maximised state.
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(app.MainWindow()->isMaximized());
    // While the window is maximised, geometry() would give the maximised rectangle;
    // normalGeometry() gives the one it returns to, which must still be the stored place.
    EXPECT_EQ(app.MainWindow()->normalGeometry(), placed);
    app.ExitInstance(0);
}

TEST(ClientApp, TheAboutBoxShowsTheVersionTheBuildStampTheLinksAndTheLegalText)
{
    test::ScriptedPrompter prompter;
    CClientApp app(prompter);
    ASSERT_TRUE(app.InitInstance());
    // An ASSERT inside the lambda leaves only the lambda, so this flag, set on its last line,
    // shows that the checks ran to their end.
    bool checked = false;
    QWidget* const owner = app.MainWindow();
    // The script has to be ready before OnAppAbout, which stays in the modal box until the script
    // presses OK.
    test::ModalScript script;
    script.Expect("About Vellumcrest")
        .Run([&checked, owner](QWidget* modal) {
            auto* about = qobject_cast<CAboutDlg*>(modal);
            ASSERT_NE(about, nullptr);
            EXPECT_EQ(about->VersionText(), "3.0.318");
            EXPECT_EQ(about->BuildStampText(), "Dec  8 2005 13:45:25");
            // Without the build's addresses: the help pages' index, and no mail link.
            if (MakerWebAddress().isEmpty())
                EXPECT_EQ(about->WebLink().GetProgramPage(), ProgramUsersGuide().PagePath(HelpTopic::Index));
            else
                EXPECT_EQ(about->WebLink().GetURL(), MakerWebAddress());
            // Without a support address the URL is just "mailto:", and the next check then expects
            // the link to be hidden.
            EXPECT_EQ(about->MailLink().GetURL(), "mailto:" + SupportMailAddress());
            EXPECT_EQ(about->MailLink().isVisibleTo(about), !SupportMailAddress().isEmpty());
            EXPECT_TRUE(about->LegalText().toPlainText().contains("Vellumcrest"));
            EXPECT_TRUE(about->LegalText().isReadOnly());
            EXPECT_EQ(about->parentWidget(), owner);
            checked = true;
        })
        .Press("OK");
    app.OnAppAbout();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(script.finished());
    app.ExitInstance(0);
}

TEST(ClientAppDeathTest, AFatalErrorIsReportedInTheLogFile)
{
    // The child runs this test again in a process of its own: a forked one
    // would wait for ever on the painting threads an earlier test started.
    // It finds this test's folder in the environment.
    constexpr const char* kFolderVariable = "VC_FATAL_LOG_TEST_FOLDER";
    // Filled only in the parent process. The child finds the variable set, leaves this empty and
    // so writes into the parent's folder, which the parent reads afterwards.
    std::optional<test::TempDir> dir;
    QString folder = qEnvironmentVariable(kFolderVariable);
    if (folder.isEmpty()) {
        dir.emplace();
        folder = QString::fromStdString(dir->path().string());
        qputenv(kFolderVariable, folder.toUtf8());
    }
    WriteLastProfile(folder);
    // The style is a flag for the whole process, so the old value is kept and put back once the
    // child has ended.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child, which must end with code 255; the empty pattern accepts
    // whatever it prints. ExitInstance is not called there, so the report has to reach the file
    // without an orderly exit.
    EXPECT_EXIT(
        {
            test::ScriptedPrompter prompter;
            CClientApp app(prompter);
            app.InitInstance();
            FatalErrorWithText("client_app_test.cpp", "AFatalError", 1, "broken on purpose");
        },
        ::testing::ExitedWithCode(255), "");
    GTEST_FLAG_SET(death_test_style, style);
    // Without this, repeating the test in the same process would take itself for the child and use
    // a folder that has since been removed.
    qunsetenv(kFolderVariable);

    QFile file(folder + "/vellumcrest_log.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(" - ReportFatalError: Vellumcrest has encountered a fatal error"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("broken on purpose"));
}

} // namespace
} // namespace vc::app
