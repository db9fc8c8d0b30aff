// Path tokens, record ids and the lookups of the document state.
#include "doc_state_fixture.h"
#include "support/ui/front_end_objects.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <tuple>
#include <vector>

namespace vc::test::doc_state_records_test {
namespace {

using doc_state_fixture::DocStateBench;

// Checks how CDocState replaces folder prefixes in paths with tokens and expands them again, which
// ids it gives to iterators and copy jobs, and what its lookups answer for present and missing
// records. The tests mostly work through a DocStateBench, whose fake folders can be changed in the
// middle of a test and count how often they are asked for. A record keeps the token and not the
// full path, so a changed folder shows up at the next expansion unless a KeptFolders scope is
// alive. The copy job test also writes a state out and reads it back, because the packages are
// loaded in a separate step after reading.
TEST(DocStateTokens, PathsInsideTheFoldersAreStoredWithTheirToken)
{
    struct Case
    {
        const char* path;
        const char* stored; // the upload's file name as written
    };
    // The folder prefix with its closing slash gives way to the token and a backslash:
    // "/home/x/work/a.doc" loses "/home/x/work/" and becomes "$*work*$\a.doc". The rest is kept as
    // spelt, including slashes and backslashes. A row with the same text in both columns expects
    // no token, as for "/home/x/workshop/a.doc", which only begins like the working folder.
    const Case cases[] = {
        {"/home/x/work/a.doc", "$*work*$\\a.doc"},
        {"/home/x/work/sub/a.doc", "$*work*$\\sub/a.doc"},
        {"/home/x/temp/TEMP0001/a.doc", "$*temp*$\\TEMP0001/a.doc"},
        {"/home/x/work/a\\b.doc", "$*work*$\\a\\b.doc"},
        {"/home/x/work/", "/home/x/work/"},           // the folder itself
        {"/home/X/work/a.doc", "/home/X/work/a.doc"}, // names are case-sensitive
        {"/home/x/workshop/a.doc", "/home/x/workshop/a.doc"},
        {"/elsewhere/a.doc", "/elsewhere/a.doc"},
        {"a\\b.doc", "a\\b.doc"},
    };
    for (const Case& c : cases) {
        DocStateBench bench;
        std::string token;
        // Both calls write to the same string. For the temp row the second call has to fail
        // without touching it, or the comparison below would not find the temp token.
        const bool in_temp = bench.state.TokenizeTempPath(c.path, token);
        const bool in_work = bench.state.TokenizeWorkPath(c.path, token);
        // The right side is true exactly for the rows whose two columns differ.
        EXPECT_EQ(in_temp || in_work, std::string(c.path) != c.stored) << c.path;
        EXPECT_EQ(bench.state.IsInWorkFolder(c.path), in_work) << c.path;
        if (in_temp || in_work) {
            EXPECT_EQ(token, c.stored) << c.path;
        }

        // The same path now goes through a record, which tokenises on adding and expands on
        // reading. The bench is new for each row, so id 0x42 is free each time.
        bench.state.AddWork(0x42, 1, true, c.path, {});
        std::string file;
        ASSERT_TRUE(bench.state.GetWorkFilename(0x42, file));
        EXPECT_EQ(file, c.path) << "expanded again";
    }
}

TEST(DocStateTokens, ATokenExpandsWithTheFolderOfTheMoment)
{
    DocStateBench bench;
    bench.state.AddWork(0x42, 1, true, "/home/x/work/a.doc", {});
    bench.state.AddUpload(0x43, 1, "/home/x/temp/b.doc", false, false, false, 0, 0, 0);
    // The folders move after the records were added. Had the records kept full paths, the lookups
    // below would still give "/home/x/".
    bench.folders.work = "/data/moved/work/";
    bench.folders.temp = "/data/moved/temp/";
    std::string file;
    ASSERT_TRUE(bench.state.GetWorkFilename(0x42, file));
    EXPECT_EQ(file, "/data/moved/work/a.doc");
    CDocState::UploadInfo upload;
    ASSERT_TRUE(bench.state.GetUploadInfo(0x43, upload));
    EXPECT_EQ(upload.source_file, "/data/moved/temp/b.doc");

    // A name spelt like a token is expanded too; a bare token is not.
    for (const auto& [path, expanded, replaced] :
         {std::tuple<std::string, std::string, bool>{"$*TEMP*$\\x", "/data/moved/temp/x", true},
          {"$*work*$\\", "$*work*$\\", false},
          {"$*other*$\\x", "$*other*$\\x", false}}) {
        std::string in_out = path;
        // ExpandPath works in place and tells whether it replaced anything; on false the string
        // stays as it was. Token names match in any case, as "$*TEMP*$" shows, although folder
        // names do not. Something has to follow the backslash.
        EXPECT_EQ(bench.state.ExpandPath(in_out), replaced) << path;
        EXPECT_EQ(in_out, expanded) << path;
    }
}

// KeptFolders is a scope object: while one lives, the state reuses the folders it has already been
// given. Scopes nest, and only the end of the outermost one lets go of them.
TEST(DocStateTokens, KeptFoldersAreAskedForOnceUntilTheOutermostScopeEnds)
{
    DocStateBench bench;
    for (std::int64_t id = 1; id <= 3; ++id)
        bench.state.AddWork(id, 1, false, "/home/x/work/" + std::to_string(id) + ".doc", {});
    // Adding the records also needs the folders, so the counters start afresh here.
    bench.folders.work_asks = 0;
    bench.folders.temp_asks = 0;
    std::string file;
    {
        const CDocState::KeptFolders outer(bench.state);
        {
            const CDocState::KeptFolders inner(bench.state);
            for (std::int64_t id = 1; id <= 3; ++id)
                ASSERT_TRUE(bench.state.GetWorkFilename(id, file));
            bench.state.AddWork(4, 1, false, "/home/x/work/4.doc", {});
        }
        // Three lookups and one addition share a single question. The temporary folder is asked
        // for once as well, though no path here lies in it.
        EXPECT_EQ(bench.folders.work_asks, 1);
        EXPECT_EQ(bench.folders.temp_asks, 1);
        bench.folders.work = "/data/moved/work/";
        ASSERT_TRUE(bench.state.GetWorkFilename(4, file));
        EXPECT_EQ(file, "/home/x/work/4.doc") << "kept while the outer scope lives";
    }
    // Afterwards every expansion asks for the folder of the moment again.
    ASSERT_TRUE(bench.state.GetWorkFilename(4, file));
    EXPECT_EQ(file, "/data/moved/work/4.doc");
    // One question came from the outer scope and one from the lookup after it. The listing below
    // adds a third, for four records.
    EXPECT_EQ(bench.folders.work_asks, 2);

    // A listing of every record asks once and ends its own scope.
    std::vector<std::int64_t> ids;
    std::vector<std::string> files;
    bench.state.GetWorkFiles(false, ids, &files);
    EXPECT_EQ(files.size(), 4U);
    EXPECT_EQ(bench.folders.work_asks, 3);
    // Moving the folder once more shows that the listing did not leave its kept folders behind.
    bench.folders.work = "/data/again/work/";
    ASSERT_TRUE(bench.state.GetWorkFilename(1, file));
    EXPECT_EQ(file, "/data/again/work/1.doc");
}

// Iterator ids start at 1 again as soon as the last iterator is gone, otherwise they go on
// counting: with 1 to 4 removed and 5 left, the next id is 6. A copy job gets the largest id in
// use plus one.
TEST(DocStateIds, IteratorIdsRestartWhenNoneIsLeftAndCopyJobsFollowTheLargest)
{
    DocStateBench bench;
    CDocState& state = bench.state;
    // AddFileIterator takes ownership through a unique_ptr, so each call needs a new object.
    const auto iterator = [] {
        return std::make_unique<VellumcrestFileIterator>(std::vector<std::string>{},
                                                         std::vector<std::string>{"Imports"});
    };
    EXPECT_EQ(state.AddFileIterator(iterator()), 1);
    state.RemoveFileIteratorInfo(1);
    EXPECT_EQ(state.AddFileIterator(iterator()), 1) << "the last one removed";
    for (int id = 2; id <= 5; ++id)
        EXPECT_EQ(state.AddFileIterator(iterator()), id);
    for (int id = 1; id <= 4; ++id)
        state.RemoveFileIteratorInfo(id);
    EXPECT_EQ(state.AddFileIterator(iterator()), 6) << "while 5 is left";

    // Download iterators have their own counter, which begins at 1 although the file iterators
    // have reached 6.
    EXPECT_EQ(state.AddDownloadIterator({1}), 1);
    state.RemoveDownloadIteratorInfo(1);
    EXPECT_EQ(state.AddDownloadIterator({1}), 1);
    EXPECT_EQ(state.AddDownloadIterator({2}), 2);
    state.RemoveDownloadIteratorInfo(1);
    EXPECT_EQ(state.AddDownloadIterator({3}), 3);

    const auto job = [&] {
        return state.AddCopyJob("/home/x/copy/COPY0001/", std::make_unique<VellumcrestInterOfficeDocuments>(),
                                std::make_unique<DocumentCreateSettings>());
    };
    for (int id = 1; id <= 7; ++id)
        EXPECT_EQ(job(), id);
    // This leaves jobs 3 and 7, so the next id is 7 + 1 = 8 and the gaps are not filled.
    for (const int id : {1, 2, 4, 5, 6})
        state.RemoveCopyJob(id);
    EXPECT_EQ(job(), 8) << "after 3 and 7, though 4 is free";
}

TEST(DocStateRecords, LookupsOfMissingRecordsAnswerFalse)
{
    DocStateBench bench;
    CDocState& state = bench.state;
    // The starting values tell an untouched output from a reset one. On a miss the file name stays
    // "kept", while the lock flag ends as false and the progress as -1.
    std::uint32_t version = 7;
    bool locked = true;
    std::string file = "kept";
    EXPECT_FALSE(state.GetWorkInfo(9, version, locked, file));
    EXPECT_EQ(file, "kept");
    EXPECT_FALSE(state.GetWorkLocked(9, locked));
    EXPECT_FALSE(locked);
    EXPECT_FALSE(state.HasWork(9));
    CDocState::UploadInfo upload;
    EXPECT_FALSE(state.GetUploadInfo(9, upload));
    double progress = 0.25;
    EXPECT_FALSE(state.GetUploadProgress(9, progress));
    EXPECT_EQ(progress, -1.0);
    EXPECT_FALSE(state.IsUploading(9));
}

// Document 5 has an upload record and a work record at the same time, and changing or listing one
// must not show in the other.
TEST(DocStateRecords, WorkAndUploadRecordsOfOneDocumentAreKeptApart)
{
    DocStateBench bench;
    CDocState& state = bench.state;
    state.AddUpload(5, 2, "/home/x/temp/up.doc", true, true, false, 11, 12, 13);
    state.AddWork(5, 1, true, "/home/x/work/a.doc", {1, 2});
    state.SetUploadActive(5, false);
    double progress = 0;
    state.SetUploadProgress(5, 0.75);
    EXPECT_TRUE(state.GetUploadProgress(5, progress));
    EXPECT_EQ(progress, 0.75);

    std::vector<std::int64_t> ids;
    std::vector<std::string> files;
    // The first argument picks the records by the flag given to AddWork, which was true for this
    // one.
    state.GetWorkFiles(true, ids, &files);
    EXPECT_EQ(ids, std::vector<std::int64_t>{5});
    EXPECT_EQ(files, std::vector<std::string>{"/home/x/work/a.doc"});
    // Both lists still hold the previous answer, so finding them empty shows that the call clears
    // them first.
    state.GetWorkFiles(false, ids, &files);
    EXPECT_TRUE(ids.empty() && files.empty());
    state.GetUploads(ids, files);
    EXPECT_EQ(files, std::vector<std::string>{"/home/x/temp/up.doc"});
    CDocState::UploadInfo upload;
    ASSERT_TRUE(state.GetUploadInfo(5, upload));
    EXPECT_FALSE(upload.active);
    EXPECT_EQ(upload.version, 2u);
    EXPECT_EQ(upload.file_iterator_id, 11);

    // One removed record is enough for true: 4 has none, but 5 has two. The second call finds
    // nothing left and answers false.
    EXPECT_TRUE(state.RemoveFromAllStates({4, 5}));
    EXPECT_FALSE(state.HasWork(5));
    EXPECT_FALSE(state.IsUploading(5));
    EXPECT_FALSE(state.RemoveFromAllStates({5}));
}

TEST(DocStateRecords, DownloadWalksAnswerForEveryElementOrTheHeadOnly)
{
    DocStateBench bench;
    CDocState& state = bench.state;
    state.AddDownloadIterator({1, 2});
    state.AddDownloadIterator({});
    state.AddDownloadIterator({3});
    // The lists are {1, 2}, an empty one and {3}. Document 2 is found only when whole lists are
    // searched, and the empty list has no head to compare.
    for (const auto& [id, anywhere, head] : {std::tuple{1, true, true}, std::tuple{2, true, false},
                                             std::tuple{3, true, true}, std::tuple{4, false, false}}) {
        EXPECT_EQ(state.IsInDownloadIterator(id, false), anywhere) << id;
        EXPECT_EQ(state.IsInDownloadIterator(id, true), head) << id;
    }
}

TEST(DocStateRecords, IteratorPathsAreEveryStoredIteratorsList)
{
    DocStateBench bench;
    QTemporaryDir folder;
    const std::string a = folder.filePath("a.txt").toStdString();
    const std::string b = folder.filePath("b.txt").toStdString();
    for (const std::string& path : {a, b}) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    bench.state.AddFileIterator(std::make_unique<VellumcrestFileIterator>(std::vector<std::string>{a},
                                                                          std::vector<std::string>{"In"}));
    bench.state.AddFileIterator(std::make_unique<VellumcrestFileIterator>(std::vector<std::string>{b},
                                                                          std::vector<std::string>{"In"}));
    // The old entry must be gone afterwards, since the call replaces the list and does not append
    // to it.
    std::vector<std::string> paths{"stale"};
    bench.state.GetFileIteratorPaths(paths);
    // Sorted because the order in which the iterators are visited is not part of what is checked.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{a, b}));
}

TEST(DocStateRecords, CopyJobsLoadTheirPackagesAndAFailedLoadLeavesTheOthersLoaded)
{
    DocStateBench bench;
    QTemporaryDir good, missing;
    VellumcrestInterOfficeDocuments package;
    ASSERT_TRUE(package.StoreToFile(good.path().toStdString() + "/"));
    CDocState& writer = bench.state;
    // Job 1 points to a subfolder that is never created, job 2 to the folder with the stored
    // package. The failing job comes first by id, so stopping at it would leave job 2 without its
    // package.
    writer.AddCopyJob(missing.path().toStdString() + "/nothing/",
                      std::make_unique<VellumcrestInterOfficeDocuments>(),
                      std::make_unique<DocumentCreateSettings>());
    writer.AddCopyJob(good.path().toStdString() + "/", std::make_unique<VellumcrestInterOfficeDocuments>(),
                      std::make_unique<DocumentCreateSettings>());
    // Writing and reading gives a state that knows only the folders of its jobs; the packages come
    // with LoadCopyJobMasterObjects.
    const auto read = read_front_end_object<CDocState>(write_front_end_object(writer));
    ASSERT_TRUE(read);
    // One failed job makes the whole answer false, even though the other one loads.
    EXPECT_FALSE(read->LoadCopyJobMasterObjects());
    std::string folder;
    VellumcrestInterOfficeDocuments* objects = nullptr;
    DocumentCreateSettings* settings = nullptr;
    std::int32_t document = 0, version = 0;
    std::int64_t created = 0;
    read->GetCopyJobInfo(1, folder, objects, settings, document, version, created);
    EXPECT_EQ(objects, nullptr);
    read->GetCopyJobInfo(2, folder, objects, settings, document, version, created);
    EXPECT_NE(objects, nullptr);
    // Both variables start at 0, so -1 shows that the call filled them in: no document or version
    // has been reached yet.
    EXPECT_EQ(document, -1);
    EXPECT_EQ(version, -1);
    EXPECT_EQ(created, 0);
}

} // namespace
} // namespace vc::test::doc_state_records_test
