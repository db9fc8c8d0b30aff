// Copies in the temporary folder come back as work files: names that
// collide (with a document, another copy or a file of the user's) become
// "Copy of" names, and every failure wipes the copies already moved into the
// work folder, never anything else.
#include "import_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <unistd.h>

namespace vc::test::import_copies_test {
namespace {

using import_fixture::ImportFixture;

TEST(ImportCopies, TheNextNameOfATakenCopy)
{
    struct Case
    {
        const char* name;
        const char* next;
    };
    const Case cases[] = {
        {"Report.doc", "Copy of Report.doc"},
        {"Copy of Report.doc", "Copy (2) of Report.doc"},
        {"copy of Report.doc", "copy (2) of Report.doc"},
        {"Copy (7) of Report.doc", "Copy (8) of Report.doc"},
        {"Copy (0) of Report.doc", "Copy (2) of Report.doc"},
        {"Copy (99999999999999999999) of Report.doc", "Copy (4294967295) of Report.doc"},
        {"Copy (4294967294) of Report.doc", "Copy (4294967295) of Report.doc"},
        // No larger count: no next name ("" here), never the same name again.
        {"Copy (4294967295) of Report.doc", ""},
        {"Copy (x) of a.doc", "Copy of listed.doc"},
        {"Copy () of a.doc", "Copy of listed.doc"},
        {"Copy (3)of a.doc", "Copy of listed.doc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDocInterface::NoNextCopyName why = CDocInterface::NoNextCopyName::kTooLong;
        const QString next = CDocInterface::NextCopyName(
            c.name, c.name == std::string("Report.doc") ? c.name : "listed.doc", &why);
        EXPECT_EQ(next, QString::fromLatin1(c.next));
        // The import tries names until one is free: the same name again never would be.
        EXPECT_NE(next, QString::fromLatin1(c.name));
        if (next.isEmpty())
            EXPECT_EQ(why, CDocInterface::NoNextCopyName::kLastCount);
    }
}

// A next name past the 255 bytes of a file name loses characters before its
// extension, whole UTF-8 characters, never its "Copy ... of "; where those
// and the extension fill the name there is none.
TEST(ImportCopies, TheNextNameFitsAFileNameOrThereIsNone)
{
    const QString r243(243, QLatin1Char('r'));
    const QString e121 = QString(121, QChar(0x00E9)); // 242 bytes
    const QString long_extension = "a." + QString(248, QLatin1Char('x'));
    struct Case
    {
        const char* label;
        QString name;
        QString listed;
        QString next;
    };
    const std::vector<Case> cases = {
        {"a name of 250 bytes", r243 + "rrr.doc", r243 + "rrr.doc", "Copy of " + r243 + ".doc"},
        {"its first copy name", "Copy of " + r243 + ".doc", "x", "Copy (2) of " + r243.left(239) + ".doc"},
        {"a count one digit longer", "Copy (9) of " + r243.left(239) + ".doc", "x",
         "Copy (10) of " + r243.left(238) + ".doc"},
        {"no extension", QString(250, QLatin1Char('r')), QString(250, QLatin1Char('r')),
         "Copy of " + QString(247, QLatin1Char('r'))},
        {"two-byte characters", e121 + QString(2, QChar(0x00E9)) + ".doc",
         e121 + QString(2, QChar(0x00E9)) + ".doc", "Copy of " + e121 + ".doc"},
        {"an extension that leaves no room", long_extension, long_extension, QString()},
        {"a copy name whose extension leaves no room", "Copy (7) of " + long_extension, "x", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CDocInterface::NoNextCopyName why = CDocInterface::NoNextCopyName::kLastCount;
        const QString next = CDocInterface::NextCopyName(c.name, c.listed, &why);
        EXPECT_EQ(next, c.next);
        EXPECT_NE(next, c.name);
        EXPECT_LE(next.toUtf8().size(), 255);
        if (c.next.isEmpty())
            EXPECT_EQ(why, CDocInterface::NoNextCopyName::kTooLong);
    }
}

// A temporary folder of copies, with the files (relative paths) in it.
QString MakeCopies(ImportFixture& f, const QStringList& files)
{
    const QString folder = f.folders.GetTempFolder(true) + "TEMP0001";
    for (const QString& file : files)
        doc_session_fixture::WriteBytes(folder + "/" + file, file.toUtf8());
    return folder;
}

TEST(ImportCopies, CopiesMoveToTheirWorkingPathsAndAreImported)
{
    ImportFixture f;
    ASSERT_TRUE(f.BeginImport());
    f.ImportWizard(true);
    const QString folder = MakeCopies(f, {"Report.doc", "sub/Notes.txt"});
    // A document of each name exists already, and so does the first copy name of one.
    f.Exists("report.doc", 40);
    f.Exists("copy of report.doc", 41);

    ASSERT_TRUE(f.doc.ImportDirectory(folder, "Vellumcrest - Copy Documents"));
    EXPECT_TRUE(f.PromptTexts().empty());
    const QString work = f.WorkFolder() + "Projects/";
    EXPECT_EQ(doc_session_fixture::ReadBytes(work + "Copy (2) of Report.doc"), "Report.doc");
    EXPECT_EQ(doc_session_fixture::ReadBytes(work + "sub/Notes.txt"), "sub/Notes.txt");
    EXPECT_FALSE(QFile::exists(folder + "/Report.doc"));
    ASSERT_EQ(f.CreateTexts().size(), 1u);
    EXPECT_TRUE(f.CreateTexts()[0].startsWith("Creating new document (1 of 2): "));
    ASSERT_NE(f.CreatedHeader(0), nullptr);
    const bool report_first = f.CreatedHeader(0)->GetDocumentName() == "Copy (2) of Report.doc";
    const std::vector<std::string> expected_folders =
        report_first ? std::vector<std::string>{"Projects"} : std::vector<std::string>{"Projects", "sub"};
    EXPECT_EQ(f.CreatedHeader(0)->GetPathFolders(), expected_folders);
}

TEST(ImportCopies, ACopyNamedLikeAnotherListedFile)
{
    ImportFixture f;
    ASSERT_TRUE(f.BeginImport());
    f.ImportWizard(false);
    const QString folder = MakeCopies(f, {"Report.doc", "Copy of Report.doc"});
    f.Exists("report.doc", 40);
    std::vector<std::string> asked;
    const auto answer = f.harness.engine.script.matching_object;
    f.harness.engine.script.matching_object = [&asked, answer](const std::vector<std::string>& parts,
                                                               std::int64_t& id) {
        asked.push_back(parts.front());
        return answer(parts, id);
    };
    f.harness.prompter.Answer(PromptAnswer::Ok);

    const bool imported = f.doc.ImportDirectory(folder, QString());
    const QString work = f.WorkFolder() + "Projects/";
    ASSERT_FALSE(asked.empty());
    if (asked.front() == "copy of report.doc") {
        // Its working path is taken by then: the next name.
        EXPECT_TRUE(imported);
        EXPECT_TRUE(QFile::exists(work + "Copy of Report.doc"));
        EXPECT_EQ(doc_session_fixture::ReadBytes(work + "Copy (2) of Report.doc"), "Report.doc");
    } else {
        // The rename would replace the other copy: refused.
        EXPECT_FALSE(imported);
        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{"Unable to import new files because one of the "
                                                        "files could not be moved renamed."});
        EXPECT_EQ(doc_session_fixture::ReadBytes(folder + "/Copy of Report.doc"), "Copy of Report.doc");
    }
}

TEST(ImportCopies, AWorkingPathThatAnEntryNamesIsRefusedAndItsFileStays)
{
    struct Case
    {
        const char* name;
        // Document 50's entry naming the path.
        std::function<void(CDocState&, const std::string& path)> entry;
    };
    const std::vector<Case> cases = {
        {"a checked-out file at a renamed document's old name",
         [](CDocState& state, const std::string& path) { state.AddWork(50, 1, true, path, {1}); }},
        {"a read-only copy",
         [](CDocState& state, const std::string& path) { state.AddWork(50, 1, false, path, {1}); }},
        {"an upload's source",
         [](CDocState& state, const std::string& path) {
             state.AddUpload(50, 2, path, false, false, false, 0, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        ASSERT_TRUE(f.BeginImport());
        f.ImportWizard(false);
        const QString folder = MakeCopies(f, {"Report.doc"});
        const QString working = f.WorkFolder() + "Projects/Report.doc";
        doc_session_fixture::WriteBytes(working, "unsaved edits");
        c.entry(f.doc.GetStateObject(), working.toStdString());
        f.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_FALSE(f.doc.ImportDirectory(folder, QString()));
        EXPECT_EQ(f.PromptTexts(),
                  std::vector<QString>{"A document with this name already exists in this folder."});
        EXPECT_FALSE(f.Wiped(working));
        EXPECT_EQ(doc_session_fixture::ReadBytes(working), "unsaved edits");
        EXPECT_EQ(doc_session_fixture::ReadBytes(folder + "/Report.doc"), "Report.doc");
        EXPECT_TRUE(f.CreateTexts().empty());
    }
}

// A file at a copy's working path that no entry names is one the user saved
// there (by Save As, say): it keeps its place and content, the copy takes the
// next free name, and the detection of new work files offers the user's file,
// not the copy.
TEST(ImportCopies, AUsersFileAtTheWorkingPathKeepsItsPlaceAndTheCopyTakesTheNextName)
{
    // A name of 250 bytes: "Copy of " would push it past a file name's 255.
    const QString long_name = QString(246, QLatin1Char('r')) + ".doc";
    struct Case
    {
        const char* label;
        QString copied;
        // A document of the copy's own name exists.
        bool document_exists;
        QString users_file;
        QString copy_lands_at;
    };
    const std::vector<Case> cases = {
        {"at the copy's own name", "Report.doc", false, "Report.doc", "Copy of Report.doc"},
        {"at the first copy name", "Report.doc", true, "Copy of Report.doc", "Copy (2) of Report.doc"},
        {"at a long name", long_name, false, long_name, "Copy of " + long_name.right(247)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImportFixture f;
        ASSERT_TRUE(f.BeginImport());
        f.ImportWizard(false);
        const QString folder = f.folders.GetTempFolder(true) + "TEMP0001";
        doc_session_fixture::WriteBytes(folder + "/" + c.copied, "the copy");
        if (c.document_exists)
            f.Exists(c.copied.toLower().toStdString(), 40);
        const QString work = f.WorkFolder() + "Projects/";
        const QString users = work + c.users_file;
        doc_session_fixture::WriteBytes(users, "saved by the user");

        ASSERT_TRUE(f.doc.ImportDirectory(folder, "Vellumcrest - Copy Documents"));
        EXPECT_TRUE(f.PromptTexts().empty());
        EXPECT_FALSE(f.Wiped(users));
        EXPECT_EQ(doc_session_fixture::ReadBytes(users), "saved by the user");
        EXPECT_EQ(doc_session_fixture::ReadBytes(work + c.copy_lands_at), "the copy");
        ASSERT_NE(f.CreatedHeader(0), nullptr);
        EXPECT_EQ(QString::fromStdString(f.CreatedHeader(0)->GetDocumentName()), c.copy_lands_at);

        // The menu command: the prompt is cancelled.
        EXPECT_FALSE(f.doc.DetectNewWorkFiles(false, true));
        ASSERT_EQ(f.dialogs.detect_prompts.size(), 1u);
        EXPECT_EQ(f.dialogs.detect_prompts[0].paths, QStringList{users});
    }
}

// A copy of a document whose name is near a file name's limit: the copy's
// name is shortened before its extension to fit.
TEST(ImportCopies, ACopyOfALongNamedDocumentTakesANameThatFits)
{
    ImportFixture f;
    ASSERT_TRUE(f.BeginImport());
    f.ImportWizard(false);
    const QString name = QString(246, QLatin1Char('r')) + ".doc";
    const QString folder = f.folders.GetTempFolder(true) + "TEMP0001";
    doc_session_fixture::WriteBytes(folder + "/" + name, "the copy");
    f.Exists(name.toStdString(), 40);
    const QString fitted = "Copy of " + QString(243, QLatin1Char('r')) + ".doc";

    ASSERT_TRUE(f.doc.ImportDirectory(folder, "Vellumcrest - Copy Documents"));
    EXPECT_TRUE(f.PromptTexts().empty());
    EXPECT_EQ(doc_session_fixture::ReadBytes(f.WorkFolder() + "Projects/" + fitted), "the copy");
    ASSERT_NE(f.CreatedHeader(0), nullptr);
    EXPECT_EQ(QString::fromStdString(f.CreatedHeader(0)->GetDocumentName()), fitted);
}

// A copy whose every name is taken up to the largest count, or whose
// extension leaves a copy name no room, stops the import with the reason
// instead of asking for the same name for ever.
TEST(ImportCopies, ACopyWithNoNameLeftStopsTheImportWithTheReason)
{
    struct Case
    {
        QString name;
        QString box;
        const char* log_prefix;
    };
    const std::vector<Case> cases = {
        {"Copy (4294967295) of Report.doc",
         "Unable to import new files because no further copy name is left for the following file:\n\n",
         "CDocInterface::ImportDirectory - no copy name left for "},
        {"a." + QString(248, QLatin1Char('x')),
         "Unable to import new files because the name of the following file is too long for the name of a "
         "copy:\n\n",
         "CDocInterface::ImportDirectory - copy name too long for "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log_prefix);
        ImportFixture f;
        ASSERT_TRUE(f.BeginImport());
        f.ImportWizard(false);
        const QString folder = f.folders.GetTempFolder(true) + "TEMP0001";
        doc_session_fixture::WriteBytes(folder + "/" + c.name, "the copy");
        f.Exists(c.name.toLower().toStdString(), 40);
        // The engine fails after many asks only so that a run that would
        // ask for ever ends.
        constexpr int kEnough = 1000;
        const auto answer = f.harness.engine.script.matching_object;
        int asks = 0;
        f.harness.engine.script.matching_object = [&](const std::vector<std::string>& parts,
                                                      std::int64_t& id) {
            return ++asks < kEnough && answer(parts, id);
        };
        const LogCapture log;
        f.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_FALSE(f.doc.ImportDirectory(folder, "Vellumcrest - Copy Documents"));
        EXPECT_EQ(asks, 1);
        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{c.box + c.name});
        EXPECT_TRUE(log.contains_prefix(c.log_prefix));
        EXPECT_EQ(doc_session_fixture::ReadBytes(folder + "/" + c.name), "the copy");
        EXPECT_TRUE(f.CreateTexts().empty());
    }
}

struct CopyFailure
{
    const char* label;
    // Spoils the second copy's way (its name, listed path and working path).
    std::function<void(ImportFixture&, const std::vector<std::string>& parts, const QString& listed,
                       const QString& working)>
        spoil;
    QString box;
    const char* log_prefix;
};

TEST(ImportCopies, EachFailureWipesTheCopiesAlreadyMoved)
{
    const CopyFailure failures[] = {
        {"the copy cannot be renamed",
         [](ImportFixture& f, const std::vector<std::string>& parts, const QString& listed, const QString&) {
             f.existing[parts] = 40;
             QDir().mkpath(QFileInfo(listed).path() + "/Copy of " + QFileInfo(listed).fileName());
         },
         "Unable to import new files because one of the files could not be moved renamed.",
         "CDocInterface::ImportDirectory - MoveFile failed"},
        {"the work directory cannot be made",
         [](ImportFixture&, const std::vector<std::string>&, const QString&, const QString& working) {
             // The copy's folder would go below a file.
             doc_session_fixture::WriteBytes(QFileInfo(QFileInfo(working).path()).path(), "a file");
         },
         "Unable to import new files because one of the work directories could not be created.",
         "CDocInterface::ImportDirectory - BuildRestrictedDirectoryStructure failed"},
        {"the copy is gone",
         [](ImportFixture&, const std::vector<std::string>&, const QString& listed, const QString&) {
             QFile::remove(listed);
         },
         "Unable to import new files because one of the files could not be moved to its work location.",
         "CDocInterface::ImportDirectory - MoveFile failed"},
    };
    for (const CopyFailure& failure : failures) {
        SCOPED_TRACE(failure.label);
        ImportFixture f;
        ASSERT_TRUE(f.BeginImport());
        f.ImportWizard(true);
        const QString folder = MakeCopies(f, {"s1/d/a1.txt", "s2/d/a2.txt"});
        const QString work = f.WorkFolder() + "Projects/";
        std::set<std::string> seen;
        QString second_working;
        const auto answer = f.harness.engine.script.matching_object;
        f.harness.engine.script.matching_object = [&, answer](const std::vector<std::string>& parts,
                                                              std::int64_t& id) {
            if (seen.insert(parts.front()).second && seen.size() == 2) {
                const QString name = QString::fromStdString(parts.front());
                const QString sub = QString::fromStdString(parts.at(2)) + "/d/";
                second_working = work + sub + name;
                failure.spoil(f, parts, folder + "/" + sub + name, second_working);
            }
            return answer(parts, id);
        };
        const LogCapture log;
        f.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_FALSE(f.doc.ImportDirectory(folder, QString()));
        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{failure.box});
        EXPECT_TRUE(log.contains_prefix(failure.log_prefix));
        // The first copy had reached the work folder: it is wiped.
        const QString first_working =
            second_working.endsWith("a1.txt") ? work + "s2/d/a2.txt" : work + "s1/d/a1.txt";
        EXPECT_TRUE(f.Wiped(first_working));
        EXPECT_FALSE(QFile::exists(first_working));
        EXPECT_TRUE(f.CreateTexts().empty());
        std::vector<std::int64_t> batches;
        f.doc.GetStateObject().GetFileIteratorIDs(batches);
        EXPECT_TRUE(batches.empty());
    }
}

} // namespace
} // namespace vc::test::import_copies_test
