// Files dropped onto the main window: one directory is imported as a
// directory, files alone as files, directories are taken out of a mixed drop
// with a message, and a path that cannot be examined counts as a directory.
#include "commands_fixture.h"
#include "ui/shell/commands/dropped_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace vc::test {
namespace {

// Drops files and directories on the window's command handler and compares the import calls it
// logs with a table. For each row a new fixture builds a folder with two directories and two empty
// files, allows the import and creates the handler. The row's names become paths below that
// folder, and the folder is cut out of the logged calls again, so that the table can hold bare
// names. Two further tests cover drops that are ignored and the reading of paths from mime data.
struct DropCase
{
    const char* name;
    std::vector<const char*> dropped; // names below the drop folder
    // Decides both whether an answer is scripted before the drop and whether exactly one question
    // is expected after it.
    bool mix_message;
    const char* import; // the import call, "" for none
};

// The fixture never creates "missing", so that name is the path that cannot be examined: alone it
// is imported as a directory, beside a.txt it is taken out. Two directories without a file give
// neither a question nor a call.
const DropCase kDrops[] = {
    {"one file", {"a.txt"}, false, "documents.ImportFiles(a.txt)"},
    {"files", {"a.txt", "b.txt"}, false, "documents.ImportFiles(a.txt|b.txt)"},
    {"one directory", {"one"}, false, "documents.ImportDirectory(one)"},
    {"several directories", {"one", "two"}, false, ""},
    {"files and directories", {"one", "a.txt", "two", "b.txt"}, true, "documents.ImportFiles(a.txt|b.txt)"},
    {"a file and an unreadable path", {"a.txt", "missing"}, true, "documents.ImportFiles(a.txt)"},
    {"an unreadable path alone", {"missing"}, false, "documents.ImportDirectory(missing)"},
};

class DropFixture : public CommandsFixture
{
public:
    DropFixture()
    {
        folder = harness.data_folder.path() + "/drop/";
        QDir().mkpath(folder + "one");
        QDir().mkpath(folder + "two");
        for (const char* name : {"a.txt", "b.txt"}) {
            QFile file(folder + name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // Without this entry a drop does nothing, as the test that clears the set shows.
        documents.enabled_commands.insert(17);
        Commands();
    }
    QStringList Paths(const std::vector<const char*>& names) const
    {
        QStringList paths;
        for (const char* name : names)
            paths << folder + name;
        return paths;
    }
    // The log with the drop folder taken out of the paths.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        // QString::remove takes out every occurrence, so a call with two paths becomes
        // "documents.ImportFiles(a.txt|b.txt)".
        for (const std::string& call : log.calls)
            calls.push_back(QString::fromStdString(call).remove(folder).toStdString());
        return calls;
    }
    QString folder;
};

TEST(DroppedFiles, DirectoriesLeaveAMixedDropWithAMessage)
{
    for (const DropCase& c : kDrops) {
        SCOPED_TRACE(c.name);
        DropFixture f;
        if (c.mix_message)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        f.commands.OnDropFiles(f.Paths(c.dropped));
        // An assertion rather than an expectation, because the checks below index the first
        // question.
        ASSERT_EQ(f.harness.prompter.asked().size(), c.mix_message ? 1u : 0u);
        if (c.mix_message) {
            EXPECT_EQ(f.harness.prompter.asked()[0].text, vc::shell::CMainFrameCommands::kMixedDropText);
            EXPECT_EQ(f.harness.prompter.asked()[0].icon, PromptIcon::None);
            EXPECT_EQ(f.harness.prompter.asked()[0].buttons, PromptButtons::Ok);
        }
        EXPECT_EQ(f.Calls(), std::string(c.import).empty() ? std::vector<std::string>{}
                                                           : std::vector<std::string>{c.import});
    }
}

TEST(DroppedFiles, IgnoredWhenImportIsNotAllowedOrLockedOut)
{
    DropFixture refused;
    refused.documents.enabled_commands.clear();
    refused.commands.OnDropFiles(refused.Paths({"a.txt"}));
    EXPECT_TRUE(refused.log.calls.empty());

    DropFixture locked;
    locked.harness.frame.locked_out = true;
    locked.commands.OnDropFiles(locked.Paths({"a.txt"}));
    EXPECT_TRUE(locked.log.calls.empty());
}

TEST(DroppedFiles, OnlyLocalPathsOfTheDropInTheirOrder)
{
    QMimeData data;
    // The names are out of alphabetical order, so a sorted result would fail, and the web address
    // must drop out.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt")),
                  QUrl(QStringLiteral("https://example.org/a")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/a dir"))});
    EXPECT_EQ(vc::shell::DroppedPaths(data),
              (QStringList{QStringLiteral("/tmp/b.txt"), QStringLiteral("/tmp/a dir")}));
    EXPECT_TRUE(vc::shell::DroppedPaths(QMimeData()).isEmpty());
}

} // namespace
} // namespace vc::test
