// A batch takes one file at a time: the advance is stored before the create
// request, an existing document is asked about (or, on resume, passed over
// silently), a file that cannot be opened is skipped with its status line,
// and the end of a directory batch that wiped its sources removes the
// emptied tree.
#include "import_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace vc::test::import_next_file_test {
namespace {

using import_fixture::ImportFixture;

// Walks a two-file batch to its end in three calls. The first two each queue one create and return
// true; the third finds no file left, returns false and drops the batch.
TEST(ImportNextFile, EachFileIsStoredThenCreatedWithItsCounter)
{
    ImportFixture f;
    ASSERT_TRUE(f.BeginImport());
    const QString a = f.MakeFile("a.txt", "alpha");
    const QString b = f.MakeFile("b.txt", "beta!");
    const std::int64_t batch = f.StartBatch({a, b});

    ASSERT_TRUE(f.doc.ImportNextFile(batch, 9, false));
    // The stored index counts from zero and names the file in hand, while the status text counts
    // from one: index 0 goes with "(1 of 2)" and index 1 with "(2 of 2)".
    EXPECT_EQ(f.StoredIndex(batch), 0);
    ASSERT_EQ(f.Queue().Count(), 1u);
    const Action& create = f.Queue().At(0);
    EXPECT_EQ(create.owner_id, 9u);
    EXPECT_EQ(create.start_text, "Creating new document (1 of 2): a.txt...");
    EXPECT_TRUE(create.completion_text.isEmpty());
    // The create carries the batch's id, which ties a queued request back to the batch it came
    // from.
    EXPECT_EQ(create.GetFileIteratorID(), batch);
    // In this batch the first create has area_flag set and the second, checked below, has it
    // clear.
    EXPECT_TRUE(create.area_flag);
    EXPECT_EQ(create.file_paths, QStringList{a});
    ASSERT_NE(f.CreatedHeader(0), nullptr);
    EXPECT_EQ(f.CreatedHeader(0)->GetPathFolders(), std::vector<std::string>{"Projects"});

    // The upload of a.txt left the queue.
    ASSERT_TRUE(f.doc.ImportNextFile(batch, 9, false));
    EXPECT_EQ(f.StoredIndex(batch), 1);
    ASSERT_EQ(f.Queue().Count(), 2u);
    EXPECT_EQ(f.Queue().At(1).start_text, "Creating new document (2 of 2): b.txt...");
    EXPECT_FALSE(f.Queue().At(1).area_flag);

    // Running out of files is a quiet end: the result is false, the batch is gone from the state,
    // the index reads -2 for a batch no longer held, and no prompt is shown.
    EXPECT_FALSE(f.doc.ImportNextFile(batch, 9, false));
    EXPECT_FALSE(f.HasBatch(batch));
    EXPECT_EQ(f.StoredIndex(batch), -2);
    EXPECT_TRUE(f.PromptTexts().empty());
}

TEST(ImportNextFile, AnExistingDocumentIsAskedAbout)
{
    struct Case
    {
        const char* label;
        bool known;
        PromptAnswer answer;
        bool note;
        // Expected twice over: as the result of the call that meets b.txt, and as whether the
        // batch is still stored afterwards.
        bool batch_goes_on;
    };
    const Case cases[] = {
        {"No stops the batch", true, PromptAnswer::No, false, false},
        {"Yes skips the file", true, PromptAnswer::Yes, false, true},
        {"a deleted document is named so", false, PromptAnswer::No, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImportFixture f;
        ASSERT_TRUE(f.BeginImport());
        const std::int64_t batch =
            f.StartBatch({f.MakeFile("a.txt"), f.MakeFile("b.txt"), f.MakeFile("c.txt")});
        ASSERT_TRUE(f.doc.ImportNextFile(batch, 9, false));
        // Set after the first call, so a.txt is created normally and the clash arises at the
        // second file.
        f.Exists("b.txt", 40);
        if (c.known)
            f.KnowDocument(40, "b.txt", false, {"Projects"});
        else // A document whose own data do not read is taken for deleted.
            f.harness.engine.script.known_objects.erase(40);
        // The answer must be in place beforehand, because the question is asked and answered
        // inside ImportNextFile.
        f.harness.prompter.Answer(c.answer);

        // After Yes this same call goes on to c.txt and queues it, so true means that a create was
        // queued and not merely that b.txt was skipped. After No nothing more is queued.
        EXPECT_EQ(f.doc.ImportNextFile(batch, 9, false), c.batch_goes_on);
        const QString note = c.note ? "\n\n(Note that the existing document is marked as deleted and can "
                                      "be found in your Deleted Documents filter.)"
                                    : "";
        EXPECT_EQ(f.PromptTexts(),
                  std::vector<QString>{"A document already exists at the same path and name as this "
                                       "file:\n\nb.txt" +
                                       note +
                                       "\n\nDo you wish to skip this file and continuing importing the "
                                       "remaining files?"});
        // No removes the batch from the state instead of leaving it paused, so there is nothing to
        // resume later.
        EXPECT_EQ(f.HasBatch(batch), c.batch_goes_on);
        // A skipped file keeps its place in the count: c.txt is announced as 3 of 3 although it is
        // the second create.
        if (c.batch_goes_on)
            EXPECT_EQ(f.CreateTexts(), (std::vector<QString>{"Creating new document (1 of 3): a.txt...",
                                                             "Creating new document (3 of 3): c.txt..."}));
        else
            EXPECT_EQ(f.CreateTexts(), std::vector<QString>{"Creating new document (1 of 3): a.txt..."});
    }
}

// With the third argument true, the call starts from the file at the stored index instead of
// advancing first. Whether that file's document exists decides between moving on and trying it
// again.
TEST(ImportNextFile, AResumedFileAlreadyCreatedIsPassedOverSilently)
{
    ImportFixture f;
    ASSERT_TRUE(f.BeginImport());
    const std::int64_t batch = f.StartBatch({f.MakeFile("a.txt"), f.MakeFile("b.txt"), f.MakeFile("c.txt")});
    ASSERT_TRUE(f.doc.ImportNextFile(batch, 9, false));
    ASSERT_TRUE(f.doc.ImportNextFile(batch, 9, false));
    // The session ended with b.txt in flight, after its document was made.
    f.Exists("b.txt", 41);

    // The stored index is 1, so b.txt is looked at again. Its document exists, and where a normal
    // call would ask, the resumed one moves on to c.txt and stores index 2.
    ASSERT_TRUE(f.doc.ImportNextFile(batch, 0, true));
    EXPECT_TRUE(f.PromptTexts().empty());
    EXPECT_EQ(f.CreateTexts().back(), "Creating new document (3 of 3): c.txt...");
    EXPECT_EQ(f.StoredIndex(batch), 2);

    // Not created yet: the same file again.
    ImportFixture g;
    ASSERT_TRUE(g.BeginImport());
    const std::int64_t again = g.StartBatch({g.MakeFile("a.txt"), g.MakeFile("b.txt")});
    ASSERT_TRUE(g.doc.ImportNextFile(again, 9, false));
    // No document exists for a.txt, so it is queued a second time with the same counter. Both
    // texts show up because the first create was never taken off the queue.
    ASSERT_TRUE(g.doc.ImportNextFile(again, 0, true));
    EXPECT_EQ(g.CreateTexts(), (std::vector<QString>{"Creating new document (1 of 2): a.txt...",
                                                     "Creating new document (1 of 2): a.txt..."}));
}

TEST(ImportNextFile, AFileThatCannotBeOpenedIsSkippedButCounted)
{
    struct Case
    {
        const char* label;
        // Applied to b.txt after the batch has started and a.txt is queued, so the file was good
        // when the batch was built and fails only when its turn comes.
        std::function<void(const QString& path)> spoil;
        const char* status;
    };
    const Case cases[] = {
        {"gone", [](const QString& path) { QFile::remove(path); }, "Import error: file not found: %1"},
        {"a folder now",
         [](const QString& path) {
             // The file has to go first, since a folder cannot be made at a path that a file
             // occupies.
             QFile::remove(path);
             QDir().mkpath(path);
         },
         "Import error: unable to open file: %1"},
        {"unreadable", [](const QString& path) { ::chmod(path.toStdString().c_str(), 0); },
         "Import error: file access denied: %1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Root may open a file whatever its mode bits, so the denied case cannot be produced when
        // the tests run as root.
        if (std::string(c.label) == "unreadable" && ::geteuid() == 0)
            continue;
        ImportFixture f;
        ASSERT_TRUE(f.BeginImport());
        const QString b = f.MakeFile("b.txt");
        const std::int64_t batch = f.StartBatch({f.MakeFile("a.txt"), b, f.MakeFile("c.txt")});
        ASSERT_TRUE(f.doc.ImportNextFile(batch, 9, false));
        c.spoil(b);

        // One call both reports b.txt and queues c.txt, which is why it still returns true.
        ASSERT_TRUE(f.doc.ImportNextFile(batch, 9, false));
        EXPECT_EQ(f.harness.frame.status_messages.back(), QString::fromLatin1(c.status).arg(b));
        EXPECT_EQ(f.CreateTexts(), (std::vector<QString>{"Creating new document (1 of 3): a.txt...",
                                                         "Creating new document (3 of 3): c.txt..."}));
    }
}

TEST(ImportNextFile, AnEngineThatCannotTellKeepsTheBatchWhereItWas)
{
    ImportFixture f;
    ASSERT_TRUE(f.BeginImport());
    const std::int64_t batch = f.StartBatch({f.MakeFile("a.txt"), f.MakeFile("b.txt")});
    // With matching failing, it is unknown whether a document exists at the path. The call returns
    // false as it does at the end of a batch, but the batch stays stored, so callers cannot read
    // false alone as finished.
    f.fail_matching = true;
    EXPECT_FALSE(f.doc.ImportNextFile(batch, 9, false));
    EXPECT_TRUE(f.HasBatch(batch));
    EXPECT_TRUE(f.Queue().IsEmpty());
    // A batch that is not known (a stored record of a forgotten one) is left alone.
    EXPECT_FALSE(f.doc.ImportNextFile(batch + 100, 9, false));
}

TEST(ImportNextFile, AWipedDirectoryBatchRemovesItsEmptiedTree)
{
    ImportFixture f;
    ASSERT_TRUE(f.BeginImport());
    const QString root = f.Outside("Reports");
    f.MakeFile("Reports/top.txt");
    f.MakeFile("Reports/empty/deeper/one.txt");
    QDir().mkpath(root + "/kept");
    // The link keeps the folder "kept" from being empty, and its target lies outside the tree, so
    // the cleanup must neither follow it nor remove it.
    ASSERT_EQ(::symlink("/tmp", (root + "/kept/link").toStdString().c_str()), 0);
    auto settings = std::make_unique<DocumentCreateSettings>();
    settings->secure_delete_source_files = true;
    // Added straight to the state object because this batch needs a directory iterator and its own
    // settings.
    const std::int64_t batch = f.doc.GetStateObject().AddFileIterator(
        std::make_unique<VellumcrestFileIterator>(root.toStdString(), true,
                                                  std::vector<std::string>{"Projects"}),
        std::move(settings));

    ASSERT_TRUE(f.doc.ImportNextFile(batch, 9, false));
    ASSERT_TRUE(f.doc.ImportNextFile(batch, 9, false));
    EXPECT_TRUE(f.Queue().At(0).upload_flag);
    // The uploads wiped the sources.
    QFile::remove(root + "/top.txt");
    // No upload runs in this test, so it deletes the sources itself to leave the folders as the
    // wiping would.
    QFile::remove(root + "/empty/deeper/one.txt");

    // Cleared so that the list compared below holds just what the final call does.
    f.harness.secure_deleter.ClearCalls();
    EXPECT_FALSE(f.doc.ImportNextFile(batch, 9, false));
    // Bottom up; the folder holding the link, and so the root, stay.
    const std::vector<std::string> removed = {"SecureRemoveDirectory " + root.toStdString() +
                                                  "/empty/deeper/",
                                              "SecureRemoveDirectory " + root.toStdString() + "/empty/"};
    // The comparison covers order as well as content: "deeper" must go before "empty", which is
    // not empty until then. Any attempt on "kept" or the root would show up as an extra entry.
    EXPECT_EQ(f.harness.secure_deleter.calls(), removed);
    EXPECT_TRUE(QFileInfo(root + "/kept/link").isSymLink());
    EXPECT_FALSE(f.HasBatch(batch));
}

} // namespace
} // namespace vc::test::import_next_file_test

namespace vc::test::import_next_file_test {
namespace {

TEST(ImportNextFile, TheNextSessionResumesTheFileInHand)
{
    struct Case
    {
        const char* label;
        // How many files are handed out before the restore; the last of them is the one in hand.
        // With 2, the stored index is 1 and b.txt is in hand.
        int taken;
        bool created;
        const char* resumed;
    };
    const Case cases[] = {
        {"the second file, not created", 2, false, "Creating new document (2 of 3): b.txt..."},
        {"the second file, created", 2, true, "Creating new document (3 of 3): c.txt..."},
        {"the last file, not created", 3, false, "Creating new document (3 of 3): c.txt..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImportFixture f;
        ASSERT_TRUE(f.BeginImport());
        const std::int64_t batch =
            f.StartBatch({f.MakeFile("a.txt"), f.MakeFile("b.txt"), f.MakeFile("c.txt")});
        for (int i = 0; i < c.taken; ++i)
            ASSERT_TRUE(f.doc.ImportNextFile(batch, 9, false));
        if (c.created)
            f.Exists(c.taken == 2 ? "b.txt" : "c.txt", 44);
        // The earlier creates are still queued, so the restore is measured by the one create it
        // adds.
        const std::size_t queued = f.CreateTexts().size();
        f.harness.prompter.Answer(PromptAnswer::Yes);

        std::vector<std::int64_t> changed;
        EXPECT_TRUE(f.doc.SessionStateRestore(changed));
        // The single prompt is the batch question. In the created case this also shows that the
        // existing b.txt is passed over without a question of its own.
        ASSERT_EQ(f.PromptTexts().size(), 1u);
        EXPECT_TRUE(f.PromptTexts()[0].startsWith("You have 1 batch import in progress."));
        ASSERT_EQ(f.CreateTexts().size(), queued + 1);
        EXPECT_EQ(f.CreateTexts().back(), c.resumed);
    }
}

} // namespace
} // namespace vc::test::import_next_file_test
