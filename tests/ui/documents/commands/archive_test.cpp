// Archive: a given version not held here, the download total, and the
// temporary folder the wizard is handed and what becomes of it.
#include "../controller/work_with_fixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace vc::test::archive_test {
namespace {

using work_with_fixture::ReadBytes;
using work_with_fixture::WorkWithFixture;
using work_with_fixture::WrittenContent;

// Asking for version 3 of a document whose last synced version is 2 makes ArchiveDocuments return
// false before anything is reconstructed. None of the recorders of the fixture may hold an entry:
// no prompt, no download prompt, no reconstruction request and no wizard.
TEST(ArchiveDocuments, AGivenVersionNotHeldLocallyEndsWithoutAWord)
{
    WorkWithFixture f;
    ASSERT_TRUE(f.Begin());
    f.Know(1, {.complete = 3, .synced = 2, .missing = 500});
    EXPECT_FALSE(f.doc.ArchiveDocuments({1}, 3, nullptr, true));
    EXPECT_TRUE(f.PromptTexts().empty());
    EXPECT_TRUE(f.dialogs.download_prompts.empty());
    EXPECT_TRUE(f.requests.empty());
    EXPECT_TRUE(f.dialogs.archive_requests.empty());
}

// Document 1 has 500 bytes missing but is also marked as uploading, so those bytes must not count
// towards a download. With document 2 missing nothing the total stays 0, and no download prompt
// appears.
TEST(ArchiveDocuments, AnUploadingDocumentAddsNothingToTheDownloadTotal)
{
    WorkWithFixture f;
    ASSERT_TRUE(f.Begin());
    f.Know(1, {.name = "A.odt", .missing = 500, .new_version_uploading = true});
    f.Know(2, {.name = "B.odt"});
    f.harness.prompter.Answer(PromptAnswer::Yes);

    f.doc.ArchiveDocuments({1, 2}, 0, nullptr, false);

    // The one prompt takes the prepared Yes, and the run then goes on to a single reconstruction
    // request and a single wizard.
    EXPECT_EQ(f.PromptTexts().size(), 1u);
    EXPECT_TRUE(f.dialogs.download_prompts.empty());
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.dialogs.archive_requests.size(), 1u);
}

// The same archive runs once for each way the wizard can end. Only kPromptKilled keeps the
// prepared files on disk; cancelling wipes them just as finishing does.
TEST(ArchiveDocuments, TheWizardClosedFromOutsideLeavesTheFolderAnyOtherEndWipesIt)
{
    struct Case
    {
        const char* name;
        int wizard_answer;
        bool wiped;
    };
    const std::vector<Case> cases = {
        {"closed from outside", kPromptKilled, false},
        {"cancelled", kPromptCancel, true},
        {"finished", kPromptOk, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkWithFixture f;
        ASSERT_TRUE(f.Begin());
        // Equal names from folders A and B force a clash, since both files land in the one
        // temporary folder.
        f.Know(1, {.name = "Plan.odt", .folders = {"A"}});
        f.Know(2, {.name = "Plan.odt", .folders = {"B"}});
        f.dialogs.archive_answer = c.wizard_answer;
        QStringList contents;
        // The files have to be read while the wizard is open: in two of the three cases they are
        // wiped by the time ArchiveDocuments returns.
        f.dialogs.on_archive_wizard = [&contents](const ArchiveRequest& request) {
            for (const QString& path : request.file_paths)
                contents.append(QString::fromLatin1(ReadBytes(path)));
        };

        f.doc.ArchiveDocuments({1, 2}, 0, nullptr, false);

        ASSERT_EQ(f.dialogs.archive_requests.size(), 1u);
        const ArchiveRequest& request = f.dialogs.archive_requests[0];
        const QString folder = request.temporary_folder;
        EXPECT_TRUE(folder.startsWith(f.folders.GetTempFolder(false)));
        EXPECT_TRUE(folder.endsWith('/'));
        // Documents of one name keep apart in the one folder.
        EXPECT_EQ(request.file_paths, (QStringList{folder + "Plan.odt", folder + "Plan(2).odt"}));
        // The version argument 0 ends as version 2 for both documents, and the contents follow the
        // order of the ids, so Plan(2).odt belongs to document 2.
        EXPECT_EQ(contents, (QStringList{QString::fromLatin1(WrittenContent(1, 2)),
                                         QString::fromLatin1(WrittenContent(2, 2))}));
        EXPECT_EQ(request.user_name, f.doc.GetCurrentUserName());
        EXPECT_TRUE(f.StatusShown("Preparing documents for archiving..."));
        EXPECT_TRUE(f.StatusShown("Archive preparation complete"));
        for (const QString& path : request.file_paths) {
            EXPECT_EQ(f.Wiped(path), c.wiped) << path.toStdString();
            if (!c.wiped)
                EXPECT_TRUE(QFile::exists(path));
        }
        // Read marks follow only a wizard that ended on its own.
        EXPECT_EQ(f.Queue().Count(), c.wiped ? 1u : 0u);
    }
}

// A name another user chose that is no file name here (or is
// past the 255 bytes of one name) must not stop the archive of the others,
// just as the folder export goes on.
TEST(ArchiveDocuments, ANameFromAnotherUserThatIsNoFileNameNeverStopsTheRest)
{
    // The last name is 252 + 4 = 256 bytes, one more than a single name may have.
    const std::vector<std::string> names = {"../../escape.txt", "Line\nbreak.txt", "..",
                                            std::string(252, 'L') + ".txt"};
    for (const std::string& bad : names) {
        SCOPED_TRACE(bad.substr(0, 20));
        WorkWithFixture f;
        ASSERT_TRUE(f.Begin());
        f.Know(1, {.name = "A.odt"});
        f.Know(2, {.name = bad});
        f.Know(3, {.name = "Z.odt"});
        f.dialogs.archive_answer = kPromptOk;
        f.harness.prompter.Answer(PromptAnswer::Ok);

        f.doc.ArchiveDocuments({1, 2, 3}, 0, nullptr, false);

        ASSERT_EQ(f.dialogs.archive_requests.size(), 1u) << "the archive of A.odt and Z.odt was stopped";
        // The limit holds for one name and not for the whole path, so each part is measured by
        // itself, in UTF-8 bytes instead of QString characters.
        for (const QString& path : f.dialogs.archive_requests[0].file_paths)
            for (const QString& part : path.split('/'))
                EXPECT_LE(part.toUtf8().size(), 255) << path.toStdString();
    }
}

} // namespace
} // namespace vc::test::archive_test
