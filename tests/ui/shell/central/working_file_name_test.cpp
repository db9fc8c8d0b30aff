/*
 * Checks how a document name and a list of folders become a path below the working folder. On
 * success the folders exist with access for their owner alone, while the document file itself is
 * not created and no prompt appears. On a refusal the path comes back empty and exactly one prompt
 * shows the reason. Both tests work on a real folder tree of their fixture, and the refusals first
 * put a plain file and a symbolic link in the way. The expected texts are templates that each case
 * fills with its document name or error number.
 */
#include "central_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace vc::test {
namespace working_file_name_test {

// The placeholder takes the document name, not the over-long path, as the case with the
// 300-character folder shows.
const QString kTooLongText = QStringLiteral("The directory path for this document is too long:\n    "
                                            "%1\n\nThe directory for a given document is made up "
                                            "a combination of\nthe database path and the document "
                                            "folders.\n\nIn order to view or edit this document, "
                                            "you must shorten one of those elements.");
const QString kUnusableText = QStringLiteral(
    "The name or a folder of this document cannot be used as a file name on this computer:\n    %1");

// Masks out the file type but keeps the set-id and sticky bits, so a comparison with 0700 also
// demands that those are clear. A path that cannot be read gives 0 and fails the comparison.
mode_t ModeOf(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(path.toStdString().c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(WorkingFileName, BuildsThePathAndMakesOnlyItsFolders)
{
    CentralFixture fixture;
    // The expected paths append names directly, so this text has to end with a slash.
    const QString work = fixture.harness.folders.GetWorkingFolder(false);
    const struct
    {
        const char* what;
        QStringList folders;
        QString expected;
    } cases[] = {
        {"no folders", {}, work + "plan.doc"},
        {"two folders", {"Users", "ann's documents"}, work + "Users/ann's documents/plan.doc"},
        {"a folder that exists already", {"Users"}, work + "Users/plan.doc"},
    };
    // The cases share one fixture and depend on their order: the third finds the Users folder that
    // the second made. In the first, the folder checked is the working folder itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A leftover value, so that a call which does not write the path is noticed.
        QString path = QStringLiteral("stale");
        EXPECT_TRUE(fixture.central->CreateWorkingFileName(path, QStringLiteral("plan.doc"), c.folders));
        EXPECT_EQ(path, c.expected);
        EXPECT_FALSE(QFile::exists(path));
        const QString folder = QFileInfo(path).path();
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(ModeOf(folder), 0700u);
    }
    // A name of exactly the 255 bytes one name may hold.
    const QString longest_name = QString(127, QChar(0xE9)) + "x";
    // Each of the 127 accented letters takes two bytes in UTF-8, so the name has 254 + 1 = 255
    // bytes in only 128 characters.
    QString path;
    EXPECT_TRUE(fixture.central->CreateWorkingFileName(path, longest_name, {"Users"}));
    EXPECT_EQ(path, work + "Users/" + longest_name);
    EXPECT_TRUE(fixture.harness.prompter.asked().empty());
}

TEST(WorkingFileName, RefusalsShowTheirMessageAndLeaveNoPath)
{
    CentralFixture fixture;
    const QString work = fixture.harness.folders.GetWorkingFolder(true);
    // A file where a folder must go, and a link that leads out of the working folder.
    QFile file(work + "Reports");
    // Opening for writing is what creates the file, and it stays empty.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString outside = fixture.harness.data_folder.path() + "/outside";
    // The link's target is a real directory, so the refusal cannot come from a dangling link.
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_EQ(::symlink(outside.toStdString().c_str(), (work + "Linked").toStdString().c_str()), 0);
    // Too long as a single folder name, and reported with the path-length text. An over-long
    // document name gets the other text, as the case with long_name shows.
    const QString long_folder(300, QChar('x'));
    // 256 bytes of UTF-8 in 129 characters: one name's limit is in bytes.
    const QString long_name = QString(127, QChar(0xE9)) + "xx";

    const struct
    {
        const char* what;
        QString name;
        QStringList folders;
        QString message;
    } cases[] = {
        {"a name with a slash", "a/b.doc", {}, kUnusableText.arg("a/b.doc")},
        {"a folder \"..\"", "plan.doc", {"Users", ".."}, kUnusableText.arg("plan.doc")},
        {"an empty name", "", {"Users"}, kUnusableText.arg("")},
        {"an over-long folder", "plan.doc", {long_folder}, kTooLongText.arg("plan.doc")},
        {"a name one byte beyond the limit on one name", long_name, {"Users"}, kUnusableText.arg(long_name)},
        {"a file where a folder must go",
         "plan.doc",
         {"Reports"},
         QStringLiteral("Fatal error: Unable to create temporary folder.\nGetLastError = %1").arg(ENOTDIR)},
        {"a file above a folder",
         "plan.doc",
         {"Reports", "2024"},
         QStringLiteral("Fatal error: Unable to create temporary folder.\nGetLastError = %1").arg(ENOTDIR)},
        {"a link out of the working folder",
         "plan.doc",
         {"Linked"},
         QStringLiteral("Fatal error: Unable to create temporary folder.\nGetLastError = %1").arg(ENOTDIR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The prompter keeps its record across the cases, so each case is judged by the growth of
        // the count and by the last entry.
        const std::size_t asked_before = fixture.harness.prompter.asked().size();
        // Set before the call, because the refusal prompts while the call is running.
        fixture.harness.prompter.Answer(PromptAnswer::Ok);
        QString path = QStringLiteral("stale");
        EXPECT_FALSE(fixture.central->CreateWorkingFileName(path, c.name, c.folders));
        EXPECT_TRUE(path.isEmpty());
        // An assertion, since the next line reads the last entry and needs one to exist.
        ASSERT_EQ(fixture.harness.prompter.asked().size(), asked_before + 1);
        EXPECT_EQ(fixture.harness.prompter.asked().back().text, c.message);
    }
    // Nothing was made outside, or in place of the file.
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_TRUE(QFileInfo(work + "Reports").isFile());
}

} // namespace working_file_name_test
} // namespace vc::test
