// What a person meets in the program when the desktop has no application for
// a document's type, and the texts of the main window's menus: an item shows
// its label, and its prompt goes to the status bar.
#include "end_to_end/program_documents/program_documents_fixture.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

namespace vc::app::program_documents_test {
namespace {

const QString kNoHandler =
    QStringLiteral("xdg-mime names no default application for text/plain, application/octet-stream");

// Every action of the menu and of its sub-menus, with the menu path that leads to it.
void CollectActions(QMenu& menu, const QString& path, std::vector<std::pair<QString, QAction*>>& actions)
{
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        const QString item = path + QStringLiteral(" > ") + action->text();
        actions.emplace_back(item, action);
        if (action->menu() != nullptr)
            CollectActions(*action->menu(), item, actions);
    }
}

TEST_F(ProgramDocuments, ViewOnADesktopWithoutAnApplicationForTheTypeSaysSoAndWhereTheFileIs)
{
    Person alice("alice");
    Person bob("bob");
    const std::int64_t id = LogInAndShare(alice, bob, GeneratedText(64 * 1024, 5));
    ASSERT_NE(id, 0);
    const std::uint32_t version = alice.CompleteVersion(id);
    ASSERT_TRUE(test::WaitUntil([&] { return bob.CompleteVersion(id) == version; }, kProgramWait));
    // A small document comes down on its own: View asks no download question.

    // From now on the desktop answers that nothing opens this type.
    launcher_.Answer(LaunchOutcome::NoApplication(kNoHandler));
    ASSERT_TRUE(bob.SelectRow(id));
    QString shown;
    test::ModalScript script;
    script.Expect(QStringLiteral("Vellumcrest - View Warning")).Press(QStringLiteral("OK"));
    script.Expect(QStringLiteral("Vellumcrest"))
        .Run([&shown](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            shown = message->text();
            PictureOf(*box, QStringLiteral("no-application"));
        })
        .Press(QStringLiteral("OK"));
    ASSERT_TRUE(bob.RunWhenEnabled(kViewCommand));
    QString work_file;
    ASSERT_TRUE(WaitForOpened(1, work_file)) << bob.LogLines().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(test::WaitUntil([&] { return script.finished(); }, kProgramWait));
    ASSERT_TRUE(bob.WaitSettled());

    EXPECT_TRUE(QFileInfo(work_file).isAbsolute());
    EXPECT_TRUE(QFileInfo::exists(work_file));
    EXPECT_TRUE(
        shown.startsWith(QStringLiteral("There is no application on this desktop for files of the type ")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("(text/plain)"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\n\n") + work_file + QStringLiteral("\n\n")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("If you have the file already open"))) << shown.toStdString();
    // The opener's reason is in the trace log's file (the programs of one
    // process share the log: either file may hold it).
    const QString reason_line = QStringLiteral(" - CDocInterface::ViewDocument - ") + kNoHandler;
    const QString logs = QString::fromUtf8(ReadBytes(bob.app.TraceLog().GetLogFilePath()) +
                                           ReadBytes(alice.app.TraceLog().GetLogFilePath()));
    EXPECT_TRUE(logs.contains(reason_line)) << logs.right(2000).toStdString();
}

TEST_F(ProgramDocuments, MenuItemsShowTheirLabelAndPutTheirPromptOnTheStatusBar)
{
    Person alice("alice");
    LogInAliceAlone(alice);
    ASSERT_FALSE(HasFatalFailure());

    std::vector<std::pair<QString, QAction*>> actions;
    for (QAction* top : alice.window().menuBar()->actions())
        if (top->menu() != nullptr)
            CollectActions(*top->menu(), top->text(), actions);
    ASSERT_GT(actions.size(), 50u);
    for (const auto& [item, action] : actions) {
        EXPECT_FALSE(action->text().contains(QLatin1Char('\n'))) << item.toStdString();
        EXPECT_FALSE(action->text().trimmed().isEmpty()) << item.toStdString();
    }

    const struct
    {
        int id;
        const char* label;
        const char* prompt;
    } prompted[] = {
        {32870, "Select &All", "Select all backup jobs"},
        {32868, "&Create New Backup Job", "Create new backup job"},
        {32830, "D&ownload", "Download Selected Messages"},
        {32831, "Do&wnload All", "Download All Messages"},
    };
    for (const auto& c : prompted) {
        SCOPED_TRACE(c.label);
        QAction* action = alice.window().CommandAction(c.id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), c.label);
        EXPECT_EQ(action->statusTip(), c.prompt);
        // A menu opened from the menu bar shows the highlighted item's prompt
        // through the bar, in the status bar's message pane.
        action->showStatusText(alice.window().menuBar());
        EXPECT_EQ(alice.window().statusBar()->currentMessage(), c.prompt);
    }
}

} // namespace
} // namespace vc::app::program_documents_test
