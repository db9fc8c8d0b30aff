// The download walk between users over the stand-in office: bob's three
// documents with content, alice's Download All storing them one after
// another, and a walk cut short by the end of her session resumed at her
// next login. Each finished download's handler moves the walk on.
#include "documents_over_office.h"

#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "support/office_versions.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/shell/actions/action_pump.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace vc::test::download_walk_over_office_test {
namespace {

// Compared whole with the prompt's text, so the count in it ties the first test to exactly three
// documents that still need downloading.
const QString kAskThree = QStringLiteral(
    "If you choose to continue, the contents of 3 documents will be downloaded.\n\nDo you wish to continue?");
const QString kResume = QStringLiteral("Do you wish to resume your downloads from the previous session?");

// The walk's download as it was queued.
struct QueuedDownload
{
    // These are copies of the action's values, so they stay readable after the pump has taken the
    // action off the queue.
    std::int64_t document = 0;
    std::int64_t iterator = 0;
    std::int32_t total = 0;
    QString start_text;
};

// A test runs in two halves. BobsThreeDocuments fills the office and closes bob's window. Then
// alice's window waits in WaitUntilKnownUnsynchronized, starts the walk, reads its first step with
// TakeQueuedDownload and follows it with WaitUntilStored. Rebuilt finally compares what her engine
// holds with ContentOf, which gives the same bytes for the same name each time, so nothing has to
// be kept from the upload.
class DownloadWalkOverOffice : public DocumentsOverOffice
{
protected:
    // Bob creates the documents and uploads to them as manager; alice only downloads, so reader is
    // enough for her.
    const share_entries shared_{{"alice", kReader}, {"bob", kManager}};

    // A few kilobytes of text; "Beta.txt", the second document of the walk
    // the session's end cuts, is 8 MiB that do not compress, so that its
    // download is still running when the session ends right after the first.
    static QByteArray ContentOf(const std::string& name)
    {
        QByteArray content;
        if (name == "Beta.txt") {
            content.resize(8 << 20);
            // A xorshift generator: the start value must not be zero, because zero would shift and
            // xor to zero for ever and the content would compress to almost nothing. The fixed
            // start makes each call return the same 8388608 bytes.
            std::uint32_t state = 2463534242u;
            for (char& byte : content) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                byte = static_cast<char>(state);
            }
            return content;
        }
        // Each line carries the name and its number, so a mix-up of documents shows in the
        // comparison. "One.txt" gives 10 lines of 15 bytes, 90 of 16 and 100 of 17, 3290 bytes in
        // all.
        for (int line = 0; line < 200; ++line)
            content += QByteArray::fromStdString(name + " line " + std::to_string(line) + "\n");
        return content;
    }

    // What the window's engine knows of the document's versions.
    struct Summary
    {
        std::uint32_t last_complete_version_id = 0;
        bool is_uploading = false;
        bool is_unsynchronized = false;
        bool is_synchronizing = false;
    };
    static Summary SummaryOf(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        // A failed lookup gives version 0, which the waits for a nonzero version read as "not
        // there yet" and poll again.
        if (!window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info))
            return {};
        return {info.last_complete_version_id, info.is_uploading, info.is_unsynchronized,
                info.is_synchronizing};
    }

    // Bob checks the documents out and uploads each one's content as its
    // first version through his request queue.
    void UploadContents(UserWindow& author, const std::vector<std::int64_t>& ids,
                        const std::vector<std::string>& names)
    {
        // One call asks for all the locks; the loop below then waits for each, since a version is
        // uploaded only to a document locked here.
        ASSERT_TRUE(author.documents().CheckOutDocuments(ids, 0));
        for (const std::int64_t id : ids)
            ASSERT_TRUE(WaitUntil([&] { return LockOf(author, id).here; }, kDocumentWait));
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const QByteArray content = ContentOf(names[i]);
            const QString path = WorkFolder(author.user) + QString::fromStdString(names[i]);
            ASSERT_TRUE(QDir().mkpath(WorkFolder(author.user)));
            WriteContent(path, content);
            vellumcrest_object_info info;
            ASSERT_TRUE(
                author.client().get_object_info(ids[i], vellumcrest_object_info::kVersionSummary, info));
            auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
            metadata->Size = static_cast<std::uint64_t>(content.size());
            // The creation and the upload share this owner id, which marks them as belonging
            // together.
            const std::uint32_t owner = author.pump().NewOwnerID();
            auto create = std::make_unique<Action>();
            // The 0 stands where QueueVersionUpload passes the last complete version: these
            // documents are new and have none.
            create->SetCreateVersion(owner, 1, ids[i], info.timestamp, 1, 0, std::move(metadata), nullptr,
                                     true);
            vc::platform::File file(::open(path.toStdString().c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_TRUE(file.is_open());
            auto source = std::make_unique<FileConstructorInputStream>(
                64 * 1024, 0, static_cast<std::uint64_t>(ids[i]), 0, std::make_unique<OutputStreamArray>(),
                path.toStdString(), std::move(file), false);
            auto send = std::make_unique<Action>();
            // The first true after the path keeps the lock after the upload. The documents are
            // therefore still checked out when CloseWindow runs, which finds them locked and
            // prepares a Yes for the prompt.
            send->SetUploadVersion(owner, 1, ids[i], 0, false, std::move(source), path, true, false, false,
                                   true);
            // The creation is queued ahead of the upload, which needs the version to exist.
            ASSERT_TRUE(author.pump().EnqueueAction(std::move(create), true));
            ASSERT_TRUE(author.pump().EnqueueAction(std::move(send), true));
            author.pump().PostPumpActions();
            // Waiting here keeps one upload under way at a time. The version number alone is not
            // enough: the upload ends after the version is complete.
            ASSERT_TRUE(WaitUntil(
                [&] {
                    const Summary summary = SummaryOf(author, ids[i]);
                    return summary.last_complete_version_id != 0 && !summary.is_uploading;
                },
                kDocumentWait))
                << names[i];
        }
        EXPECT_TRUE(Settles(author.app));
    }

    static void WriteContent(const QString& path, const QByteArray& content)
    {
        // The file closes when this returns, so the bytes are written out before the caller opens
        // the same path for the upload.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // The reader has the documents and knows their content is still to come.
    static void WaitUntilKnownUnsynchronized(UserWindow& reader, const std::vector<std::int64_t>& ids)
    {
        for (const std::int64_t id : ids)
            ASSERT_TRUE(WaitUntil(
                [&] {
                    const Summary summary = SummaryOf(reader, id);
                    // The version number must be there too: without a complete version there is no
                    // content to fetch.
                    return summary.last_complete_version_id != 0 && summary.is_unsynchronized;
                },
                kDocumentWait));
    }

    // The download the walk queued last, before the pump sends it.
    static QueuedDownload TakeQueuedDownload(UserWindow& window)
    {
        // Call this straight after starting the walk, with no wait between: once events run, the
        // pump may send the action and the queue would be empty.
        const shell::ActionQueue& queue = window.pump().Queue();
        EXPECT_EQ(queue.Count(), 1u);
        if (queue.Count() != 1)
            return {};
        const Action& download = queue.At(0);
        EXPECT_EQ(download.type, 21);
        return {download.object_ids.front(), download.GetDownloadIteratorID(), download.GetDownloadTotal(),
                download.start_text};
    }

    static bool WaitUntilStored(UserWindow& window, std::int64_t id)
    {
        return WaitUntil(
            [&] {
                const Summary summary = SummaryOf(window, id);
                // Both flags must be clear, so a download still under way does not count as
                // stored.
                return !summary.is_unsynchronized && !summary.is_synchronizing;
            },
            kDocumentWait);
    }

    static QByteArray Rebuilt(UserWindow& window, std::int64_t id)
    {
        const Summary summary = SummaryOf(window, id);
        CollectingOutputStream::record output;
        // Starts as true so that the check below passes only if the rebuild itself cleared it,
        // which shows that the content was already in this window's engine. Unlike RestoredNewest,
        // nothing is downloaded here first.
        bool download_needed = true;
        EXPECT_TRUE(window.client().reconstruct_version(id, summary.last_complete_version_id, false,
                                                        collecting_outputs(&output), nullptr, 0, nullptr,
                                                        download_needed));
        EXPECT_FALSE(download_needed);
        return QByteArray(reinterpret_cast<const char*>(output.bytes.data()),
                          static_cast<int>(output.bytes.size()));
    }

    std::vector<std::int64_t> BobsThreeDocuments(const std::vector<std::string>& names)
    {
        std::unique_ptr<UserWindow> bob = OpenWindow("bob");
        std::vector<DocumentSpec> specs;
        for (const std::string& name : names)
            specs.push_back({name, {"Shared"}, shared_});
        // The ids come back in the order of the names, so ids[i] and names[i] mean the same
        // document from here on.
        const std::vector<std::int64_t> ids = MakeDocuments(*bob, specs);
        UploadContents(*bob, ids, names);
        CloseWindow(bob);
        return ids;
    }
};

TEST_F(DownloadWalkOverOffice, DownloadAllStoresBobsDocumentsOneAfterAnother)
{
    const std::vector<std::string> names = {"One.txt", "Two.txt", "Three.txt"};
    const std::vector<std::int64_t> ids = BobsThreeDocuments(names);
    ASSERT_EQ(ids.size(), 3u);

    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    WaitUntilKnownUnsynchronized(*alice, ids);
    // The list's filters follow the documents that came.
    alice->documents().DisplayDocument(ids);
    // The answer is set beforehand because DownloadAll asks within the call, as the check of the
    // prompts right after it shows.
    alice->prompter.Answer(PromptAnswer::Yes);
    ASSERT_TRUE(alice->documents().DownloadAll());
    ASSERT_EQ(alice->prompter.asked().size(), 1u);
    EXPECT_EQ(alice->prompter.asked()[0].text, kAskThree);

    // Only the first download is queued; each finished one's handler queues the next.
    const QueuedDownload queued = TakeQueuedDownload(*alice);
    EXPECT_EQ(queued.start_text, QStringLiteral("Beginning document download (1 of 3): One.txt..."));
    for (std::size_t i = 0; i < ids.size(); ++i)
        ASSERT_TRUE(WaitUntilStored(*alice, ids[i])) << names[i];
    // The last document can be stored before its handler has ended the walk, so the end of the
    // walk is waited for separately.
    EXPECT_TRUE(WaitUntil([&] { return alice->documents().GetStateObject().GetDownloadIteratorCount() == 0; },
                          kDocumentWait));
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(Rebuilt(*alice, ids[i]), ContentOf(names[i])) << names[i];
    CloseWindow(alice);
}

TEST_F(DownloadWalkOverOffice, AWalkCutShortByTheSessionsEndResumesAtTheNextLogin)
{
    const std::vector<std::string> names = {"Alpha.txt", "Beta.txt", "Gamma.txt"};
    const std::vector<std::int64_t> ids = BobsThreeDocuments(names);
    ASSERT_EQ(ids.size(), 3u);

    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    WaitUntilKnownUnsynchronized(*alice, ids);
    CDocInterface::FollowUps none;
    alice->prompter.Answer(PromptAnswer::Yes);
    ASSERT_TRUE(alice->documents().ConfirmDownloadContent(ids, true, true, false, none));
    const QueuedDownload first = TakeQueuedDownload(*alice);
    // Alpha.txt must be stored before the session ends; the second half of the test relies on it
    // and waits only for the other two.
    ASSERT_TRUE(WaitUntilStored(*alice, first.document));
    CloseWindow(alice);

    // The next login asks, and Yes takes the walk up after the stored first document.
    std::unique_ptr<UserWindow> again;
    // A fatal failure inside the helper returns only from the helper; this wrapper stops the test
    // as well, before it uses a window that is not logged in.
    ASSERT_NO_FATAL_FAILURE(ReopenAnsweringYes("alice", again));
    ASSERT_TRUE(WaitUntil([&] { return !again->prompter.asked().empty(); }, kDocumentWait));
    EXPECT_EQ(again->prompter.asked()[0].text, kResume);
    // Starts at 1, for Beta.txt and Gamma.txt.
    for (std::size_t i = 1; i < ids.size(); ++i)
        ASSERT_TRUE(WaitUntilStored(*again, ids[i])) << names[i];
    EXPECT_TRUE(WaitUntil([&] { return again->documents().GetStateObject().GetDownloadIteratorCount() == 0; },
                          kDocumentWait));
    // Starts at 0 again: Alpha.txt, stored in the earlier session, must still rebuild in this one,
    // and Beta.txt must be whole although its download was cut.
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(Rebuilt(*again, ids[i]), ContentOf(names[i])) << names[i];
    CloseWindow(again);
}

} // namespace
} // namespace vc::test::download_walk_over_office_test
