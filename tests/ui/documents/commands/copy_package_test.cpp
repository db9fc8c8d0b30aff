// The inter-office package a sender prepares: which versions go in and
// under which names, what stops the package for downloads, the Welcome
// document, the private data and provenance texts the other office gets,
// and what each failure leaves behind. The package is read back from the
// folder as the receiving side reads it.
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "copy_package_fixture.h"
#include "support/log_capture.h"

#include <QDir>
#include <gtest/gtest.h>

#include <optional>

namespace vc::test::copy_package_test {
namespace {

using copy_package_fixture::kDatastreamSignature;
using copy_package_fixture::kHeaderSignature;
using copy_package_fixture::kShareListSignature;
using copy_package_fixture::kVersionMetadataSignature;
using copy_package_fixture::Names;
using copy_package_fixture::PackageFixture;
using copy_package_fixture::PackDoc;
using copy_package_fixture::PackVersion;
using work_with_fixture::ReadBytes;
using work_with_fixture::WrittenContent;

// Each case compares three accounts of one send: the names in the package that was read back, the
// versions asked to be written, and the bytes in the folder. File numbers run on from one document
// to the next and leave no gap for what is skipped. In the second case versions 1 and 2 go in and
// the unfinished version 3 does not. After the table one long document checks how the sub-folders
// are chosen.
TEST(InterOfficeCopySend, CompleteVersionsGoInUnderRunningNumbersUpToTheFirstIncompleteOne)
{
    // Versions 1 to 257, so that the one document at the end needs more than 256 files.
    std::vector<PackVersion> many;
    for (std::uint32_t id = 1; id <= 257; ++id)
        many.push_back({id});
    struct Case
    {
        const char* name;
        // The order here is the order of selection. The first case selects 7, 3 and 5, so sorting
        // by id would show up in the entries and in the written ids. A document given without
        // versions has two complete ones, 1 and 2.
        std::vector<std::pair<std::int64_t, PackDoc>> docs;
        // Per packed entry, its version file names.
        std::vector<std::vector<std::string>> entries;
        // This list and the next run in parallel over all entries, one element for each file. In
        // the first case position 2 is document 3, version 1, which is the first file of the
        // second entry.
        std::vector<std::int64_t> written_ids;
        std::vector<std::uint32_t> written_versions;
        // A null status means that no text beyond the two shown in every case is expected.
        const char* status;
    };
    // Where B drops out, C takes numbers 3 and 4, directly after A's 1 and 2. A document is left
    // out whole when its first version is incomplete or when it has no version at all, and both
    // give the same status text.
    const std::vector<Case> cases = {
        {"three documents of two versions",
         {{7, {.name = "A.odt"}}, {3, {.name = "B.odt"}}, {5, {.name = "C.odt"}}},
         {{"00\\00\\00000001", "00\\00\\00000002"},
          {"00\\00\\00000003", "00\\00\\00000004"},
          {"00\\00\\00000005", "00\\00\\00000006"}},
         {7, 7, 3, 3, 5, 5},
         {1, 2, 1, 2, 1, 2},
         nullptr},
        {"a third version still uploading",
         {{4, {.versions = {{1}, {2}, {3, false}}}}},
         {{"00\\00\\00000001", "00\\00\\00000002"}},
         {4, 4},
         {1, 2},
         "Document version is incomplete and will be skipped: Plan.odt, version 3"},
        {"an only version incomplete",
         {{1, {.name = "A.odt"}}, {2, {.name = "B.odt", .versions = {{1, false}}}}, {3, {.name = "C.odt"}}},
         {{"00\\00\\00000001", "00\\00\\00000002"}, {"00\\00\\00000003", "00\\00\\00000004"}},
         {1, 1, 3, 3},
         {1, 2, 1, 2},
         "Document is incomplete and will be skipped: B.odt"},
        {"nothing to pack", {{1, {.versions = {{1, false}}}}}, {}, {}, {}, nullptr},
        // The other office could not make it: there is no first version.
        {"a document without versions",
         {{1, {.name = "A.odt"}}, {2, {.name = "B.odt", .versions = {}}}, {3, {.name = "C.odt"}}},
         {{"00\\00\\00000001", "00\\00\\00000002"}, {"00\\00\\00000003", "00\\00\\00000004"}},
         {1, 1, 3, 3},
         {1, 2, 1, 2},
         "Document is incomplete and will be skipped: B.odt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageFixture f;
        ASSERT_TRUE(f.Begin());
        f.Select(c.docs);

        bool done = false;
        // The return value and the out parameter say different things. The call returns true when
        // downloads were queued, while "done" tells that a package was made. A successful copy
        // therefore returns false and sets "done".
        EXPECT_FALSE(f.Send(done));

        EXPECT_TRUE(done);
        EXPECT_TRUE(f.StatusShown("Preparing to copy..."));
        EXPECT_TRUE(f.StatusShown("Copy preparation complete"));
        if (c.status != nullptr)
            EXPECT_TRUE(f.StatusShown(c.status));
        const auto package = f.Load();
        // A failed ASSERT leaves the whole test, not just this case, so the lines below can use
        // the package without a null check.
        ASSERT_NE(package, nullptr);
        ASSERT_EQ(package->GetCount(), c.entries.size());
        for (std::size_t k = 0; k < c.entries.size(); ++k)
            EXPECT_EQ(Names(package->Get(k)), c.entries[k]) << "entry " << k;
        // With nothing to pack the send still succeeds and stores a package, one with no entries.
        // No write is requested for it, so there is no request to look at.
        if (c.written_ids.empty()) {
            EXPECT_TRUE(f.requests.empty());
            continue;
        }
        // The versions of all documents go out in one single write request, not one for each
        // document.
        ASSERT_EQ(f.requests.size(), 1u);
        EXPECT_EQ(f.requests[0].ids, c.written_ids);
        EXPECT_EQ(f.requests[0].versions, c.written_versions);
        EXPECT_TRUE(f.with_metadata);
        EXPECT_TRUE(f.secure_folders);
        // Each name is the file of the version written in its place.
        std::size_t file = 0;
        // The counter "file" is not reset between entries, because the request and the relative
        // paths are flat lists over the whole package. In the first case entry 1, version 0 is
        // file 2.
        for (std::size_t k = 0; k < package->GetCount(); ++k) {
            const VellumcrestInterOfficeDocument& entry = package->Get(k);
            for (std::size_t v = 0; v < entry.GetDocumentVersionCount(); ++v, ++file) {
                // The relative paths stored in the package must lead to the very files that were
                // written. The other side has only the folder and these paths to find a version.
                const std::string path =
                    f.folder.toStdString() + "/" + package->GetVersionRelativePaths()[file];
                EXPECT_EQ(f.requests[0].paths[file], path);
                // The expected content is made from the document id and the version, so two files
                // written in each other's place would differ here even though both exist.
                EXPECT_EQ(ReadBytes(QString::fromStdString(path)),
                          WrittenContent(c.written_ids[file], c.written_versions[file]));
                // The display name handed over with each file is the name of its document,
                // repeated for every version of that document.
                EXPECT_EQ(f.display_names[file], entry.GetDocument().GetDocumentName());
            }
        }
    }

    // The 256th file opens the second sub-folder.
    PackageFixture f;
    ASSERT_TRUE(f.Begin());
    f.Select({{1, {.versions = many}}});
    bool done = false;
    f.Send(done);
    const auto package = f.Load();
    ASSERT_NE(package, nullptr);
    // All versions of the document must be in, otherwise the two indexes below would not stand for
    // the 255th and the 256th file.
    ASSERT_EQ(package->Get(0).GetDocumentVersionCount(), 257u);
    // Names are hexadecimal and count from 1, while the index counts from 0. Index 254 is file
    // 255, or FF, and still lies in sub-folder 00. Index 255 is file 256, or 100, and lies in 01.
    EXPECT_EQ(package->Get(0).GetDocumentVersionFilename(254), "00\\00\\000000FF");
    EXPECT_EQ(package->Get(0).GetDocumentVersionFilename(255), "00\\01\\00000100");
    // The package keeps the name with backslashes, but on disk the same file is reached through
    // real sub-folders.
    EXPECT_TRUE(QFile::exists(f.folder + "/00/01/00000100"));
}

// The receiver has to know which files are whole and which are deltas, so the mark is kept for
// each version and not for each document.
TEST(InterOfficeCopySend, AVersionStoredAsADeltaIsMarkedSo)
{
    PackageFixture f;
    ASSERT_TRUE(f.Begin());
    // Only version 2 has the third value set, which makes it the delta. With whole versions on
    // both sides, a mark moved by one place or given to the whole document would fail.
    f.Select({{1, {.versions = {{1}, {2, true, 1}, {3}}}}});
    bool done = false;
    f.Send(done);
    const auto package = f.Load();
    ASSERT_NE(package, nullptr);
    const VellumcrestInterOfficeDocument& entry = package->Get(0);
    ASSERT_EQ(entry.GetDocumentVersionCount(), 3u);
    EXPECT_FALSE(entry.GetDocumentVersionDelta(0));
    EXPECT_TRUE(entry.GetDocumentVersionDelta(1));
    EXPECT_FALSE(entry.GetDocumentVersionDelta(2));
}

// While offline nothing can be fetched, so the send asks once, however many documents are
// affected. OK goes on without them and Cancel drops the whole copy.
TEST(InterOfficeCopySend, OfflineOneQuestionCoversEveryDocumentNotDownloaded)
{
    struct Case
    {
        const char* name;
        PromptAnswer answer;
        bool packed;
    };
    for (const Case& c : {Case{"OK packs the others", PromptAnswer::Ok, true},
                          Case{"Cancel stops the copy", PromptAnswer::Cancel, false}}) {
        SCOPED_TRACE(c.name);
        PackageFixture f;
        ASSERT_TRUE(f.BeginOffline());
        // The value "missing" is the size still to be downloaded, and documents without it are
        // complete. The two affected documents stand between complete ones, so leaving them out
        // must not disturb the order of the rest.
        f.Select({{1, {.name = "A.odt"}},
                  {2, {.name = "B.odt", .missing = 500}},
                  {3, {.name = "C.odt", .missing = 300}},
                  {4, {.name = "D.odt"}}});
        // The answer has to be in place before the send, because the question is asked and
        // answered inside that call.
        f.harness.prompter.Answer(c.answer);

        bool done = false;
        EXPECT_FALSE(f.Send(done));

        ASSERT_EQ(f.PromptTexts().size(), 1u);
        EXPECT_TRUE(
            f.PromptTexts()[0].startsWith("One or more of the selected documents is not downloaded."));
        // The question comes as a plain message box. The download dialog used online must not
        // appear.
        EXPECT_TRUE(f.dialogs.download_prompts.empty());
        EXPECT_EQ(done, c.packed);
        EXPECT_EQ(f.StatusShown("Copy aborted"), !c.packed);
        // Cancel takes effect before any file is written, so neither a package nor a write request
        // may exist.
        if (!c.packed) {
            EXPECT_FALSE(f.PackageWritten());
            EXPECT_TRUE(f.requests.empty());
            continue;
        }
        const auto package = f.Load();
        ASSERT_NE(package, nullptr);
        ASSERT_EQ(package->GetCount(), 2u);
        EXPECT_EQ(package->Get(0).GetDocument().GetDocumentName(), "A.odt");
        EXPECT_EQ(package->Get(1).GetDocument().GetDocumentName(), "D.odt");
        // A took files 1 and 2, so D starts at 3. B and C used up no numbers.
        EXPECT_EQ(package->Get(1).GetDocumentVersionFilename(0), "00\\00\\00000003");
    }
}

// Online, a missing download stops the package whatever the user answers. The answer only decides
// whether the downloads are queued, and the return value reports just that.
TEST(InterOfficeCopySend, OnlineDocumentsNotDownloadedAreOfferedForDownloadInsteadOfAPackage)
{
    struct Case
    {
        const char* name;
        int answer;
        bool queued;
    };
    // Closing the dialog from outside counts as a cancel and queues nothing.
    for (const Case& c : {Case{"download", kPromptOk, true}, Case{"cancel", kPromptCancel, false},
                          Case{"closed from outside", kPromptKilled, false}}) {
        SCOPED_TRACE(c.name);
        PackageFixture f;
        ASSERT_TRUE(f.Begin());
        f.Select({{1, {.name = "A.odt"}},
                  {2, {.name = "B.odt", .missing = 500}},
                  {3, {.name = "C.odt", .missing = 200}},
                  {4, {.name = "D.odt"}}});
        // These answers go to the download dialog. The message box prompter gets none, since no
        // box is expected in this test.
        f.dialogs.download_answers = {c.answer};

        bool done = false;
        EXPECT_EQ(f.Send(done), c.queued);

        // Even after the user agrees to the download "done" stays false: a download was started,
        // but no copy was made.
        EXPECT_FALSE(done);
        EXPECT_FALSE(f.PackageWritten());
        EXPECT_TRUE(f.requests.empty());
        EXPECT_TRUE(f.PromptTexts().empty());
        ASSERT_EQ(f.dialogs.download_prompts.size(), 1u);
        const auto& prompt = f.dialogs.download_prompts[0];
        // The dialog is given the sum over all affected documents, here 500 + 200 = 700, and
        // "several" is set because there are two of them.
        EXPECT_EQ(prompt.size, 700u);
        EXPECT_TRUE(prompt.several);
        EXPECT_EQ(prompt.participle, "copied");
        EXPECT_EQ(prompt.verb, "Copy");
        EXPECT_FALSE(prompt.command_possible);
        // The abort text appears in all three cases, also when the downloads were queued, because
        // this call makes no package either way.
        EXPECT_TRUE(f.StatusShown("Copy aborted"));
        // Once a download is needed only the summary is read.
        EXPECT_EQ(f.fetch_masks[3], vellumcrest_object_info::kVersionSummary);
        if (!c.queued) {
            EXPECT_EQ(f.Queue().Count(), 0u);
            continue;
        }
        // Only the first action is examined. It names document 2 alone: document 1 needs no
        // download, and document 3 is not put into the same action.
        ASSERT_GE(f.Queue().Count(), 1u);
        // The walk downloads the documents that need it, with nothing after.
        const Action& download = f.Queue().At(0);
        EXPECT_EQ(download.object_ids, (std::vector<std::int64_t>{2}));
        EXPECT_TRUE(download.follow_ups.empty());
    }
}

// The name alone does not decide. A document is skipped when it has the Welcome name and also lies
// in the current user's own folder under "Users".
TEST(InterOfficeCopySend, OnlyTheUsersOwnWelcomeDocumentIsLeftOut)
{
    PackageFixture f;
    ASSERT_TRUE(f.Begin());
    const std::string welcome = "Welcome to Vellumcrest.rtf";
    // All three share the name and differ only in their folders. The second lies outside "Users"
    // and the third in another user's folder, so both must be packed.
    f.Select({{1, {.name = welcome, .folders = {"Users", f.User() + "'s documents"}}},
              {2, {.name = welcome, .folders = {"Projects"}}},
              {3, {.name = welcome, .folders = {"Users", "bob's documents"}}}});

    bool done = false;
    f.Send(done);

    EXPECT_TRUE(f.StatusShown("Skipping Welcome document"));
    const auto package = f.Load();
    ASSERT_NE(package, nullptr);
    // The skipped document leaves no empty entry behind, so entry 0 is document 2 and entry 1 is
    // document 3.
    ASSERT_EQ(package->GetCount(), 2u);
    EXPECT_EQ(package->Get(0).GetDocument().GetPathFolders(), (std::vector<std::string>{"Projects"}));
    EXPECT_EQ(package->Get(1).GetDocument().GetPathFolders(),
              (std::vector<std::string>{"Users", "bob's documents"}));
    // Nothing of the skipped document was written.
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].ids, (std::vector<std::int64_t>{2, 2, 3, 3}));
    // Numbering starts with the first document that is really packed, so the skipped one took no
    // number.
    EXPECT_EQ(package->Get(0).GetDocumentVersionFilename(0), "00\\00\\00000001");
}

// The receiving office starts with the sender's reading state. Whoever made the last version
// counts as having read it, otherwise the kept value goes over. The share list state is passed on
// as a flag, 0 or 1, not as the number kept here.
TEST(InterOfficeCopySend, ThePrivateDataCountsWhatTheUserReadInTheOtherOffice)
{
    struct Case
    {
        const char* name;
        std::string last_creator; // "" for the current user
        // No value means that no private data is kept for the document at all, which is not the
        // same as a kept 0. Both fields then go out as 0.
        std::optional<std::int32_t> last_read;
        std::vector<PackVersion> versions;
        std::uint32_t share_list_seen;
        std::int32_t expected_last_read;
        std::uint32_t expected_share_list_seen;
    };
    // In the first case the user made version 9, so 9 replaces the kept 1; it is the version's id,
    // not its position 3. In the second the kept 5 stays. A kept -1 becomes 0, but 12 stays 12
    // although the last version is 2. For the share list a kept 5 gives 1, while 4 gives 0.
    const std::vector<Case> cases = {
        {"the user made the last version", "", 1, {{2}, {5}, {9}}, 5, 9, 1},
        {"another made it", "bob", 5, {{2}, {5}, {9}}, 5, 5, 1},
        {"below 0 naming no version", "bob", -1, {{1}, {2}}, 5, 0, 1},
        {"above the versions", "bob", 12, {{1}, {2}}, 5, 12, 1},
        {"no private data kept", "bob", std::nullopt, {{1}, {2}}, 0, 0, 0},
        {"the share list unread", "bob", 2, {{1}, {2}}, 4, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageFixture f;
        ASSERT_TRUE(f.Begin());
        // The table leaves the creator empty for the current user, whose name comes from the
        // fixture, so it is filled in here.
        f.Select({{1,
                   {.versions = c.versions,
                    .last_creator = c.last_creator.empty() ? f.User() : c.last_creator,
                    .last_read = c.last_read,
                    .share_list_seen = c.share_list_seen}}});

        bool done = false;
        f.Send(done);

        const auto package = f.Load();
        ASSERT_NE(package, nullptr);
        ASSERT_EQ(package->GetCount(), 1u);
        const VellumcrestDocumentPrivateData& data = package->Get(0).GetDocumentPrivateData();
        EXPECT_EQ(data.LastReadVersion, c.expected_last_read);
        EXPECT_EQ(data.ShareListSeen, c.expected_share_list_seen);
    }
}

// The receiver gets the original signers and dates as text, added to the description of the
// document and to that of each version.
TEST(InterOfficeCopySend, DescriptionsTellWhoSignedWhatAndNoReceiptIsAsked)
{
    // The expected dates are built from the same signatures the fixture signs with, so the test
    // does not depend on how a date is formatted.
    const std::string header_lines =
        "Original metadata last modified: hanna, " + kHeaderSignature.get_date_text() +
        "\r\nOriginal share list last modified: sam, " + kShareListSignature.get_date_text();
    const std::string version_lines =
        "Original version created: dora, " + kDatastreamSignature.get_date_text() +
        "\r\nOriginal version metadata last modified: mia, " + kVersionMetadataSignature.get_date_text();
    struct Case
    {
        const char* name;
        std::string description;
        std::string expected_header;
        std::string expected_version;
    };
    // An existing description stays in front, followed by one blank line. "Notes" becomes "Notes",
    // an empty line and the two signature lines. An empty description must not leave a blank line
    // at the top.
    const std::vector<Case> cases = {
        {"with descriptions", "Notes", "Notes\r\n\r\n" + header_lines, "Notes\r\n\r\n" + version_lines},
        {"without", "", header_lines, version_lines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageFixture f;
        ASSERT_TRUE(f.Begin());
        // The same text serves as the document's description and as that of its only version, so
        // one case covers both.
        f.Select({{1, {.description = c.description, .versions = {{1, true, 0, c.description}}}}});

        bool done = false;
        f.Send(done);

        const auto package = f.Load();
        ASSERT_NE(package, nullptr);
        VellumcrestInterOfficeDocument& entry = package->Get(0);
        EXPECT_EQ(entry.GetDocument().GetDescription(), c.expected_header);
        const auto version = entry.TakeDocumentVersion(0);
        EXPECT_EQ(version->Description.str(), c.expected_version);
        // The copy must not ask its new readers for a receipt.
        EXPECT_EQ(version->ReceiptRequested, 0u);
    }
}

// The three causes differ in what the user sees and in what is logged, but all end alike: "done"
// stays false, no package exists and the files already written are gone.
TEST(InterOfficeCopySend, AFailedWriteReportsItsCauseAndLeavesNoPackage)
{
    using F = PackageFixture;
    struct Case
    {
        const char* name;
        // Sets one switch of the fixture that decides how the write ends. It is applied just
        // before the send.
        std::function<void(F&)> arrange;
        // Null means that no message box may appear, which is checked below. A null status only
        // means that no particular status text is looked for.
        const char* box;
        const char* status;
        bool logged;
    };
    // A cancel is the user's own wish, so it gets a status text but no box and no log line. A
    // version that needs a download is explained in a box. Only the unexpected failure gives a
    // box, a status and a log line.
    const std::vector<Case> cases = {
        {"cancelled", [](F& f) { f.write_cancelled = true; }, nullptr, "Copy aborted", false},
        {"a version to download", [](F& f) { f.needs_download = true; },
         "Copy failed.\n\nOne or more of the selected documents needs to be downloaded.", nullptr, false},
        {"another failure", [](F& f) { f.write_fails = true; },
         "Error: Unable to write document data to file.\n\nCopy will not continue.", "Copy failed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps a line logged by an earlier case from counting here.
        LogCapture log;
        PackageFixture f;
        ASSERT_TRUE(f.Begin());
        // Two documents of two versions each, so there is more than one file to take back.
        f.Select({{1, {}}, {2, {}}});
        c.arrange(f);
        if (c.box != nullptr)
            f.harness.prompter.Answer(PromptAnswer::Ok);

        bool done = false;
        EXPECT_FALSE(f.Send(done));

        EXPECT_FALSE(done);
        EXPECT_FALSE(f.PackageWritten());
        if (c.box != nullptr)
            EXPECT_EQ(f.PromptTexts(), std::vector<QString>{QString::fromLatin1(c.box)});
        else
            EXPECT_TRUE(f.PromptTexts().empty());
        if (c.status != nullptr)
            EXPECT_TRUE(f.StatusShown(c.status));
        EXPECT_FALSE(f.StatusShown("Copy preparation complete"));
        // Only the fixed start of the log line is compared, because the error number after it
        // depends on the system.
        bool found = false;
        for (const std::string& line : log.messages())
            found = found || line.find("CDocInterface::DoInterofficeCopySend - WriteDocumentToDisk returned "
                                       "false - GetLastError = ") != std::string::npos;
        EXPECT_EQ(found, c.logged);
        // The failed write took back its files.
        for (const std::string& path : f.requests.at(0).paths)
            EXPECT_TRUE(f.Wiped(QString::fromStdString(path)));
    }
}

// The master file is stored after the version files. When that last step fails, files without an
// index are useless to the receiver, so they have to go as well.
TEST(InterOfficeCopySend, AMasterFileThatCannotBeStoredTakesTheVersionFilesWithIt)
{
    PackageFixture f;
    ASSERT_TRUE(f.Begin());
    f.Select({{1, {}}});
    // A folder where "documents.dat" should go.
    ASSERT_TRUE(QDir().mkpath(f.folder + "/documents.dat"));
    f.harness.prompter.Answer(PromptAnswer::Ok);

    bool done = false;
    EXPECT_FALSE(f.Send(done));

    EXPECT_FALSE(done);
    EXPECT_EQ(f.PromptTexts(),
              std::vector<QString>{QStringLiteral("Failed to write master copy file. Copy aborted.")});
    EXPECT_TRUE(f.StatusShown("Copy aborted"));
    EXPECT_FALSE(f.StatusShown("Copy preparation complete"));
    // The version files were requested and written before the failure, one path for each of the
    // two versions. Without this check the loop below could pass over an empty list.
    ASSERT_EQ(f.requests.size(), 1u);
    ASSERT_EQ(f.requests[0].paths.size(), 2u);
    for (const std::string& path : f.requests[0].paths)
        EXPECT_TRUE(f.Wiped(QString::fromStdString(path))) << path;
}

// Documents can also come from the folder tree instead of the selection. As the rows show, scope 2
// takes all documents and scope 1 the current folder, after asking whether its sub-folders count
// too.
TEST(InterOfficeCopySend, TheFolderAndAllDocumentsScopesTakeTheirDocuments)
{
    struct Case
    {
        const char* name;
        std::uint32_t scope;
        // The answer to the question about sub-folders. No value means that the question must not
        // be asked, as with all documents.
        std::optional<PromptAnswer> sub_folders;
        std::vector<std::string> packed;
    };
    // Document 3 lies only in the sub-folder, so it tells Yes from No. Cancel gives up the copy,
    // which is not the same as a package with no entries.
    const std::vector<Case> cases = {
        {"all documents", 2, std::nullopt, {"1.odt", "2.odt", "3.odt", "4.odt"}},
        {"the folder with its sub-folders", 1, PromptAnswer::Yes, {"1.odt", "2.odt", "3.odt"}},
        {"the folder alone", 1, PromptAnswer::No, {"1.odt", "2.odt"}},
        {"the question cancelled", 1, PromptAnswer::Cancel, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tree outlives the controller that looks at it.
        FilterTreeFixture tree;
        PackageFixture f;
        f.filter_tree = &tree.view;
        ASSERT_TRUE(f.Begin());
        // Projects holds 1 and 2, Projects/Drafts 3, Other 4.
        const std::vector<QStringList> places = {
            {"Projects"}, {"Projects"}, {"Projects", "Drafts"}, {"Other"}};
        // Each document is added to the tree twice: under its folder, and in the filter of all
        // documents.
        for (std::int64_t id = 1; id <= 4; ++id) {
            f.pack_docs[id] = {.name = std::to_string(id) + ".odt"};
            tree.view.AddPath(id, false, places[static_cast<std::size_t>(id - 1)]);
            tree.view.AddObjIDtoFilter(DocFilters::kAll, id);
        }
        // Projects is current in every case. That 4.odt from Other is still packed in the first
        // one shows that the scope of all documents ignores the current folder.
        tree.view.setCurrentItem(tree.Folder({"Projects"}));
        if (c.sub_folders)
            f.harness.prompter.Answer(*c.sub_folders);

        bool done = false;
        EXPECT_FALSE(f.doc.DoInterOfficeCopySend(c.scope, f.folder, done));

        EXPECT_EQ(f.PromptTexts().size(), c.sub_folders ? 1u : 0u);
        // The only row with an empty list is the cancelled one, so "done" must be false there and
        // true in the others.
        EXPECT_EQ(done, !c.packed.empty());
        if (c.packed.empty()) {
            EXPECT_FALSE(f.PackageWritten());
            continue;
        }
        const auto package = f.Load();
        ASSERT_NE(package, nullptr);
        std::vector<std::string> packed;
        for (std::size_t k = 0; k < package->GetCount(); ++k)
            packed.push_back(package->Get(k).GetDocument().GetDocumentName());
        EXPECT_EQ(packed, c.packed);
    }
}

// A selected document can disappear before the command reads it. The send then ends without a box
// and packs nothing, not even the documents that are still there.
TEST(InterOfficeCopySend, AVanishedDocumentEndsTheCallWithoutAWord)
{
    PackageFixture f;
    ASSERT_TRUE(f.Begin());
    f.Select({{1, {}}});
    // This replaces the selection made one line above, so it has to come after it. Document 99 was
    // never set up, while document 1 could be packed.
    f.pane.selected = {1, 99};

    bool done = false;
    EXPECT_FALSE(f.Send(done));

    EXPECT_FALSE(done);
    EXPECT_FALSE(f.PackageWritten());
    EXPECT_TRUE(f.requests.empty());
    EXPECT_TRUE(f.PromptTexts().empty());
}

} // namespace
} // namespace vc::test::copy_package_test
