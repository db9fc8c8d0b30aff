/*
 * Fills a document state with work files, uploads, an import, a download walk, a copy job and
 * cached filters, and compares two such states through their getters, as a test of writing and
 * reading back needs. The filler picks values that would show a cut, swapped or reset field, and
 * the comparison looks for them one by one. Ids are sorted before they are compared, so the order
 * in which a state lists its records does not matter. Apart from these, the fake checker's reader
 * turns a descriptor it was handed into the text behind it.
 */
#include "doc_state_fixture.h"

#include "support/share_list_samples.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vc::test::doc_state_fixture {

// Reads from the descriptor's current position to the end and leaves it open. Content of 600 bytes
// arrives as 256, 256 and 88, and the next read gives 0 and ends the loop.
std::string FakeWorkFileChecker::ReadAll(int descriptor)
{
    // A pipe handed over would hold the test at its first read.
    struct stat status
    {
    };
    // A descriptor that fstat rejects gives the same text as a pipe, so a wrong handover shows up
    // in the test's comparison.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return "(not a regular file)";
    std::string content;
    char block[256];
    for (;;) {
        const ssize_t got = ::read(descriptor, block, sizeof block);
        if (got <= 0)
            return content;
        content.append(block, static_cast<std::size_t>(got));
    }
}

namespace {

// Gives the import and the copy job the same settings apart from the name, which is empty for one
// and "Copied" for the other, so both an empty and a filled string are covered.
std::unique_ptr<DocumentCreateSettings> ImportSettings(const std::string& name)
{
    auto settings = std::make_unique<DocumentCreateSettings>();
    settings->name = name;
    settings->folders = {"Projects", "2026"};
    settings->status = "Draft";
    settings->description = "Quarterly figures";
    settings->first_version_description = "First cut";
    settings->request_read_receipt = true;
    settings->share_list = make_share_list(7, {{"alice", 4095}, {"bob", 1}});
    // The eight bytes all differ, so a lost half or a changed byte order would show in the
    // comparison.
    settings->users_stamp = 0x0123456789ABCDEF;
    settings->keep_locked_after_upload = true;
    settings->third_upload_option = true;
    settings->secure_delete_source_files = true;
    return settings;
}

// Uses EXPECT throughout, so one run reports all the fields that differ. The share list's
// timestamp is checked apart from its entries.
void ExpectEqualSettings(const DocumentCreateSettings& expected, const DocumentCreateSettings& actual)
{
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.folders, expected.folders);
    EXPECT_EQ(actual.status, expected.status);
    EXPECT_EQ(actual.description, expected.description);
    EXPECT_EQ(actual.first_version_description, expected.first_version_description);
    EXPECT_EQ(actual.request_read_receipt, expected.request_read_receipt);
    EXPECT_EQ(describe(actual.share_list), describe(expected.share_list));
    EXPECT_EQ(actual.share_list.get_share_list_timestamp(), expected.share_list.get_share_list_timestamp());
    EXPECT_EQ(actual.users_stamp, expected.users_stamp);
    EXPECT_EQ(actual.keep_locked_after_upload, expected.keep_locked_after_upload);
    EXPECT_EQ(actual.third_upload_option, expected.third_upload_option);
    EXPECT_EQ(actual.secure_delete_source_files, expected.secure_delete_source_files);
}

} // namespace

void FillEveryKind(CDocState& state, const FakeDocStateFolders& folders, int work_records)
{
    // Keys start at 1 because a record under key 0 ends the process on writing. Record 2, for
    // example, gets version 20, is locked as an even number, and has "Projects/doc2.txt" and the
    // checksums 0, 2 and 0xDEADBEEF. With work_records at 0 the loop adds nothing.
    for (int i = 1; i <= work_records; ++i)
        state.AddWork(i, static_cast<std::uint32_t>(i * 10), i % 2 == 0,
                      folders.work + "Projects/doc" + std::to_string(i) + ".txt",
                      {0, static_cast<std::uint32_t>(i), 0xDEADBEEF});
    state.AddUpload(1001, 3, folders.temp + "TEMP0001/report.pdf", true, false, true, 0, 0, 0);
    // The three flags are the reverse of the first upload's, and 7, 8 and 9 differ so that swapped
    // ids would show. The backslash is an ordinary character in a POSIX file name and must come
    // back unchanged.
    state.AddUpload(1002, 4, "/elsewhere/a\\b.doc", false, true, false, 7, 8, 9);
    state.SetUploadActive(1002, false);
    state.SetUploadProgress(1001, 0.5);

    state.AddFileIterator(std::make_unique<VellumcrestFileIterator>(std::vector<std::string>{},
                                                                    std::vector<std::string>{"Imports"}),
                          ImportSettings(""));
    state.AddDownloadIterator({5, 6, 7});
    // The state picks the job's id itself, so it is kept for the two calls that follow.
    const std::int64_t job =
        state.AddCopyJob(folders.copy + "COPY0001/", std::make_unique<VellumcrestInterOfficeDocuments>(),
                         ImportSettings("Copied"));
    state.UpdateCopyJobInfo(job, 2, 1);
    // This id needs more than 32 bits, so storing it in a narrower field would change it.
    state.SetCopyJobDocID(job, 0x1234567890);

    CDocState::CachedFilters& cache = state.GetFilterCache();
    cache.first_marker = -2;
    // Both halves of this value are filled, so neither may be dropped; the -2 above does the same
    // for the sign.
    cache.second_marker = 0x7FFFFFFF00000001;
    cache.folder_paths = {{"Projects"}, {"Projects", "2026"}};
    // Of these two ids just 1100 gets a cached filter below. 1101 becomes the current filter
    // without one.
    cache.folder_filter_ids = {1100, 1101};
    auto recent = std::make_unique<CDocState::CachedFilters::CachedFilterInfo>();
    recent->filter_id = 101;
    recent->object_ids = {1, 2};
    cache.filters.push_back(std::move(recent));
    auto folder = std::make_unique<CDocState::CachedFilters::CachedFilterInfo>();
    folder->filter_id = 1100;
    folder->object_ids = {3};
    cache.filters.push_back(std::move(folder));
    state.GetCachedEnableWords().document_ids = {1, 2};
    // The second word has bit 32 set and nothing below it, so cut to 32 bits it would become 0.
    state.GetCachedEnableWords().enable_words = {0xFF, 0x100000000};
    state.SetCurrentFilter(1101);
    state.SetCacheValid(true);
}

// The ASSERT lines guard what comes after them: several getters end the process when a record is
// missing, so the ids have to match before they are used. A failed ASSERT leaves this function,
// but the calling test goes on.
void ExpectEqualStates(CDocState& expected, CDocState& actual)
{
    ASSERT_EQ(actual.GetWorkCount(), expected.GetWorkCount());
    // Asks for the unlocked and the locked files separately, so a record whose lock changed turns
    // up in the wrong group.
    for (const bool locked : {false, true}) {
        std::vector<std::int64_t> expected_ids, actual_ids;
        std::vector<std::string> expected_files, actual_files;
        expected.GetWorkFiles(locked, expected_ids, &expected_files);
        actual.GetWorkFiles(locked, actual_ids, &actual_files);
        std::sort(expected_ids.begin(), expected_ids.end());
        std::sort(actual_ids.begin(), actual_ids.end());
        EXPECT_EQ(actual_ids, expected_ids);
        for (const std::int64_t id : expected_ids) {
            std::uint32_t expected_version = 0, actual_version = 0;
            bool expected_locked = false, actual_locked = false;
            std::string expected_file, actual_file;
            // Stops here if the record is missing, because GetWorkChecksum below would end the
            // whole process.
            ASSERT_TRUE(actual.GetWorkInfo(id, actual_version, actual_locked, actual_file));
            ASSERT_TRUE(expected.GetWorkInfo(id, expected_version, expected_locked, expected_file));
            EXPECT_EQ(actual_version, expected_version) << id;
            EXPECT_EQ(actual_locked, expected_locked) << id;
            EXPECT_EQ(actual_file, expected_file) << id;
            EXPECT_EQ(actual.GetWorkChecksum(id), expected.GetWorkChecksum(id)) << id;
        }
    }

    std::vector<std::int64_t> expected_ids, actual_ids;
    std::vector<std::string> expected_files, actual_files;
    expected.GetUploads(expected_ids, expected_files);
    actual.GetUploads(actual_ids, actual_files);
    // Sorting the ids breaks their pairing with the file lists, so the paths are compared through
    // GetUploadInfo instead.
    std::sort(expected_ids.begin(), expected_ids.end());
    std::sort(actual_ids.begin(), actual_ids.end());
    ASSERT_EQ(actual_ids, expected_ids);
    for (const std::int64_t id : expected_ids) {
        CDocState::UploadInfo want, got;
        ASSERT_TRUE(expected.GetUploadInfo(id, want));
        ASSERT_TRUE(actual.GetUploadInfo(id, got));
        EXPECT_EQ(got.version, want.version);
        EXPECT_EQ(got.source_file, want.source_file);
        EXPECT_EQ(got.keep_locked_after_upload, want.keep_locked_after_upload);
        EXPECT_EQ(got.secure_delete_after_upload, want.secure_delete_after_upload);
        EXPECT_EQ(got.third_upload_option, want.third_upload_option);
        EXPECT_EQ(got.active, want.active);
        EXPECT_EQ(got.file_iterator_id, want.file_iterator_id);
        EXPECT_EQ(got.backup_job_id, want.backup_job_id);
        EXPECT_EQ(got.copy_job_id, want.copy_job_id);
    }

    // The counter is compared on its own, since equal ids do not prove that it was carried over.
    EXPECT_EQ(actual.GetFileIteratorCounter(), expected.GetFileIteratorCounter());
    // The vectors still hold the upload ids, so the getter has to replace their content. A
    // leftover 1001 would send GetFileIteratorInfo to a record that does not exist.
    expected.GetFileIteratorIDs(expected_ids);
    actual.GetFileIteratorIDs(actual_ids);
    std::sort(expected_ids.begin(), expected_ids.end());
    std::sort(actual_ids.begin(), actual_ids.end());
    ASSERT_EQ(actual_ids, expected_ids);
    for (const std::int64_t id : expected_ids) {
        VellumcrestFileIterator *want_iterator = nullptr, *got_iterator = nullptr;
        DocumentCreateSettings *want_settings = nullptr, *got_settings = nullptr;
        expected.GetFileIteratorInfo(id, want_iterator, want_settings);
        actual.GetFileIteratorInfo(id, got_iterator, got_settings);
        EXPECT_EQ(got_iterator->GetKind(), want_iterator->GetKind());
        EXPECT_EQ(got_iterator->GetPaths(), want_iterator->GetPaths());
        EXPECT_EQ(got_iterator->GetIndex(), want_iterator->GetIndex());
        EXPECT_EQ(got_iterator->GetDestination(), want_iterator->GetDestination());
        ExpectEqualSettings(*want_settings, *got_settings);
    }

    EXPECT_EQ(actual.GetDownloadIteratorCounter(), expected.GetDownloadIteratorCounter());
    expected.GetDownloadIteratorIDs(expected_ids);
    actual.GetDownloadIteratorIDs(actual_ids);
    std::sort(expected_ids.begin(), expected_ids.end());
    std::sort(actual_ids.begin(), actual_ids.end());
    ASSERT_EQ(actual_ids, expected_ids);
    for (const std::int64_t id : expected_ids)
        EXPECT_EQ(actual.GetDownloadIteratorInfo(id), expected.GetDownloadIteratorInfo(id));

    expected.GetCopyJobIDs(expected_ids);
    actual.GetCopyJobIDs(actual_ids);
    std::sort(expected_ids.begin(), expected_ids.end());
    std::sort(actual_ids.begin(), actual_ids.end());
    ASSERT_EQ(actual_ids, expected_ids);
    for (const std::int64_t id : expected_ids) {
        std::string want_folder, got_folder;
        VellumcrestInterOfficeDocuments *want_objects = nullptr, *got_objects = nullptr;
        DocumentCreateSettings *want_settings = nullptr, *got_settings = nullptr;
        std::int32_t want_document = 0, got_document = 0, want_version = 0, got_version = 0;
        std::int64_t want_created = 0, got_created = 0;
        expected.GetCopyJobInfo(id, want_folder, want_objects, want_settings, want_document, want_version,
                                want_created);
        actual.GetCopyJobInfo(id, got_folder, got_objects, got_settings, got_document, got_version,
                              got_created);
        EXPECT_EQ(got_folder, want_folder);
        EXPECT_EQ(got_document, want_document);
        EXPECT_EQ(got_version, want_version);
        // Must be equal to the last digit: a job read back keeps its first creation time and does
        // not get a new one.
        EXPECT_EQ(got_created, want_created);
        ExpectEqualSettings(*want_settings, *got_settings);
    }

    const CDocState::CachedFilters& want_cache = expected.GetFilterCache();
    const CDocState::CachedFilters& got_cache = actual.GetFilterCache();
    EXPECT_EQ(got_cache.first_marker, want_cache.first_marker);
    EXPECT_EQ(got_cache.second_marker, want_cache.second_marker);
    EXPECT_EQ(got_cache.folder_paths, want_cache.folder_paths);
    EXPECT_EQ(got_cache.folder_filter_ids, want_cache.folder_filter_ids);
    // The filters are compared by position, unlike the sorted ids above, so their order has to
    // survive too. The size check keeps the index within both lists.
    ASSERT_EQ(got_cache.filters.size(), want_cache.filters.size());
    for (std::size_t i = 0; i < want_cache.filters.size(); ++i) {
        EXPECT_EQ(got_cache.filters[i]->filter_id, want_cache.filters[i]->filter_id);
        EXPECT_EQ(got_cache.filters[i]->object_ids, want_cache.filters[i]->object_ids);
    }
    EXPECT_EQ(actual.GetCachedEnableWords().document_ids, expected.GetCachedEnableWords().document_ids);
    EXPECT_EQ(actual.GetCachedEnableWords().enable_words, expected.GetCachedEnableWords().enable_words);
    EXPECT_EQ(actual.GetCurrentFilter(), expected.GetCurrentFilter());
}

} // namespace vc::test::doc_state_fixture
