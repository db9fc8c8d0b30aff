// Help in the program leads to something that exists: Help Topics and the
// User's Guide hand the desktop a page of the help installed beside the
// program (or the guide the build names), and the Error Log hands it the
// trace-log file - or, when nothing shows that file, says where it is.
#include "end_to_end/program_documents/program_documents_fixture.h"

#include "ui/components/hyperlink/help_pages.h"
#include "ui/components/hyperlink/link_opener.h"
#include "ui/components/hyperlink/link_recorder.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/shell/commands/command_table.h"

#include <QLabel>
#include <QMessageBox>

namespace vc::app::program_documents_test {
namespace {

constexpr int kErrorLogCommand = shell::kErrorLogCommand;

// The trace-log file the window names, once the session opened it.
QString TraceLogPath()
{
    return GetLogFilePath();
}

TEST_F(ProgramDocuments, HelpOpensTheInstalledPagesAndTheErrorLogItsFile)
{
    test::LinkRecorder links;
    const ScopedDefaultLinkOpener recording_links(links);
    Person alice("alice");
    LogInAliceAlone(alice);
    ASSERT_FALSE(HasFatalFailure());

    {
        SCOPED_TRACE("Help Topics");
        ASSERT_TRUE(alice.Run(shell::kHelpTopicsCommand)) << "enabled";
        ASSERT_EQ(links.opened().size(), 1u);
        const QUrl page = links.opened()[0];
        ASSERT_TRUE(page.isLocalFile()) << page.toString().toStdString();
        const QFileInfo index(page.toLocalFile());
        EXPECT_TRUE(index.isFile()) << index.filePath().toStdString();
        EXPECT_EQ(index.fileName(), "index.html");
        EXPECT_EQ(index.dir().dirName(), "help");
        EXPECT_TRUE(index.absoluteDir() == QDir(QCoreApplication::applicationDirPath() + "/help"))
            << "found beside the program: " << index.absolutePath().toStdString();
        EXPECT_TRUE(ReadBytes(index.filePath()).contains("documents.html")) << "the index leads to the areas";
    }
    {
        SCOPED_TRACE("User's Guide");
        ASSERT_TRUE(alice.Run(shell::kUsersGuideCommand));
        ASSERT_EQ(links.opened().size(), 2u);
        const UsersGuide& guide = ProgramUsersGuide();
        const QUrl expected = guide.HasWebGuide() ? QUrl(guide.Address()) : links.opened()[0];
        EXPECT_EQ(links.opened()[1], expected);
    }
    {
        SCOPED_TRACE("Error Log");
        const QString log = TraceLogPath();
        ASSERT_FALSE(log.isEmpty()) << "the session's trace log is open";
        const std::size_t before = launcher_.opened().size();
        ASSERT_TRUE(alice.Run(kErrorLogCommand));
        QString opened;
        ASSERT_TRUE(WaitForOpened(before + 1, opened));
        EXPECT_EQ(QFileInfo(opened).absoluteFilePath(), QFileInfo(log).absoluteFilePath());
        EXPECT_EQ(QFileInfo(opened).fileName(), kLogFileName);
        EXPECT_TRUE(QFileInfo(opened).isFile());
    }
}

TEST_F(ProgramDocuments, AnErrorLogThatNothingShowsIsNamedWithItsPath)
{
    // The desktop has no application for the log, and no chooser.
    test::LaunchRecorder nothing_shows(false, false);
    const ScopedDefaultNativeAppLauncher refusing(nothing_shows);
    Person alice("alice");
    LogInAliceAlone(alice);
    ASSERT_FALSE(HasFatalFailure());

    const QString log = TraceLogPath();
    ASSERT_FALSE(log.isEmpty());
    QString told;
    test::ModalScript script;
    script.Expect(QStringLiteral("Vellumcrest"))
        .Run([&told](QWidget* window) {
            if (auto* box = qobject_cast<QMessageBox*>(window))
                told = box->text();
        })
        .Press(QStringLiteral("OK"));
    ASSERT_TRUE(alice.Run(kErrorLogCommand));
    EXPECT_TRUE(test::WaitUntil([&] { return script.finished(); }, kProgramWait));
    ASSERT_EQ(nothing_shows.opened().size(), 1u) << "the log was offered to the desktop first";
    EXPECT_TRUE(told.contains(QFileInfo(log).absoluteFilePath())) << told.toStdString();
    EXPECT_TRUE(told.contains("error log")) << told.toStdString();
}

} // namespace
} // namespace vc::app::program_documents_test
