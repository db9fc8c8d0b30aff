// Check In between users over the stand-in office: alice's edited work file
// travels as a delta against the version before, bob is told and rebuilds
// the same bytes with the description and the receipt request she typed;
// kept locks and unchanged check-ins send what they should.
#include "documents_over_office.h"

#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "server/net/office_server.h"
#include "server/store/office_store.h"
#include "server/store/office_version_chunks.h"
#include "support/generated_content.h"
#include "support/pass_through_file_system.h"
#include "support/ui/check_in_options_answer.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"
#include "ui/shell/options/user_options.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::test::check_in_over_office_test {
namespace {

constexpr std::int32_t kUnlockType = 11;
constexpr int kDeltaWait = 120000;

bool IsWritable(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(path.toStdString().c_str(), &status) == 0 && (status.st_mode & S_IWUSR) != 0;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray ReadWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Content that does not compress, so that only a delta keeps it small.
QByteArray GeneratedBytes(qsizetype size, std::uint64_t seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generated_byte(seed, static_cast<std::uint64_t>(i)));
    return bytes;
}

// About 1 % edited: 50 overwrites spread over the file and one append.
QByteArray EditedAboutOnePercent(QByteArray bytes)
{
    const qsizetype piece = bytes.size() / 100 / 51;
    for (qsizetype k = 0; k < 50; ++k)
        bytes.replace(bytes.size() / 50 * k + 1000, piece,
                      GeneratedBytes(piece, 100 + static_cast<std::uint64_t>(k)));
    bytes.append(GeneratedBytes(piece, 999));
    return bytes;
}

// Reads as the real file system does; after the first read of an upload it
// writes the file at path anew, shorter, as an editor saving the file while
// its version uploads would.
class ShrinksAfterFirstRead final : public PassThroughFileSystem
{
public:
    ShrinksAfterFirstRead(std::string path, QByteArray shorter)
        : path_(std::move(path)), shorter_(std::move(shorter))
    {}
    bool shrunk() const { return shrunk_.load(); }

    int read_at(const vc::platform::File& file, std::uint64_t offset, void* buffer, std::size_t count,
                std::size_t& bytes_read) override
    {
        const int error = inner().read_at(file, offset, buffer, count, bytes_read);
        // Called on the engine's transport thread: plain system calls only.
        if (error == 0 && !shrunk_.exchange(true)) {
            vc::platform::File rewritten(::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
            EXPECT_TRUE(rewritten.is_open());
            EXPECT_EQ(
                ::write(rewritten.fd(), shorter_.constData(), static_cast<std::size_t>(shorter_.size())),
                static_cast<ssize_t>(shorter_.size()));
        }
        return error;
    }

private:
    const std::string path_;
    const QByteArray shorter_;
    std::atomic<bool> shrunk_{false};
};

bool Asked(const ScriptedPrompter& prompter, const QString& start)
{
    for (const AskedPrompt& prompt : prompter.asked())
        if (prompt.text.startsWith(start))
            return true;
    return false;
}

class CheckInOverOffice : public DocumentsOverOffice
{
protected:
    const share_entries shared_{{"alice", kManager}, {"bob", kAuthor}};

    // The newest complete version as the window's engine sees it, once no
    // version is still uploading (0 before).
    static std::uint32_t CompleteVersion(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info) ||
            info.get_current_version_id() != info.get_last_complete_version_id())
            return 0;
        return info.get_last_complete_version_id();
    }
    static bool WaitForVersionAfter(UserWindow& window, std::int64_t id, std::uint32_t before,
                                    std::uint32_t& version)
    {
        return WaitUntil(
            [&] {
                version = CompleteVersion(window, id);
                return version > before;
            },
            kDeltaWait);
    }
    std::uint64_t StoredBytes(std::int64_t id, std::uint32_t version)
    {
        std::uint64_t held = 0;
        EXPECT_TRUE(
            IsOk(office_->store().version_chunks().held_size(static_cast<std::uint64_t>(id), version, held)));
        return held;
    }

    // Alice makes the document from a file she wrote in her working folder,
    // as the create wizard hands it over with "keep locked": the file becomes
    // her checked-out work file, its first version uploaded whole, and the
    // upload records its checksum list. The document's id once that is done.
    std::int64_t CreateCheckedOut(UserWindow& alice, const std::string& name, const QByteArray& content,
                                  QString& work)
    {
        work = WorkFolder("alice") + QString::fromStdString(name);
        EXPECT_TRUE(WriteWholeFile(work, content));
        auto action = CreationOf(alice, FirstVersionEntry(alice, {name, {"Projects"}, shared_},
                                                          static_cast<std::uint64_t>(content.size())));
        action->file_paths = {work};
        action->version_numbers = {1};
        action->version_flag = true;
        action->start_text = QStringLiteral("Creating document...");
        EXPECT_TRUE(alice.pump().EnqueueAction(std::move(action), true));
        alice.pump().PostPumpActions();
        const std::int64_t id = FindDocument(alice, name);
        std::uint32_t first = 0;
        EXPECT_TRUE(WaitForVersionAfter(alice, id, 0, first));
        EXPECT_TRUE(Settles(alice.app));
        const std::vector<std::uint32_t> expected = ChecksumsOf(content);
        EXPECT_TRUE(
            WaitUntil([&] { return alice.documents().GetStateObject().GetWorkChecksum(id) == expected; },
                      kDocumentWait));
        return id;
    }
};

TEST_F(CheckInOverOffice, AnEditedDocumentTravelsAsADeltaAndBobRebuildsTheSameBytes)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    // The first version: the whole file, the document kept checked out.
    const QByteArray first = GeneratedBytes(20 * 1024 * 1024, 7);
    QString work;
    const std::int64_t design = CreateCheckedOut(*alice, "Design.bin", first, work);
    ASSERT_NE(design, 0);
    const std::uint32_t v1 = CompleteVersion(*alice, design);
    ASSERT_NE(v1, 0u);
    EXPECT_GE(StoredBytes(design, v1), static_cast<std::uint64_t>(first.size()));
    EXPECT_TRUE(LockOf(*alice, design).here);

    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    ASSERT_EQ(FindDocument(*bob, "Design.bin"), design);

    // Alice edits about 1 % and checks in with Shift held.
    const QByteArray second = EditedAboutOnePercent(first);
    ASSERT_TRUE(WriteWholeFile(work, second));
    SelectRows(*alice, {design});
    std::uint32_t v2 = 0;
    {
        const CheckInOptionsAnswer answer(CheckInChoice{QStringLiteral("second draft"), false, true});
        ASSERT_TRUE(alice->documents().CheckInCommand(0, true));
        ASSERT_TRUE(WaitForVersionAfter(*alice, design, v1, v2));
        EXPECT_EQ(answer.answered(), 1);
    }
    // Stored as a delta against the first version.
    EXPECT_LE(StoredBytes(design, v2), static_cast<std::uint64_t>(second.size() / 10));
    EXPECT_TRUE(WaitForLock(*alice, design, {}));
    // Her work file stays as a read-only copy of the new version.
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::uint32_t version = 0;
            bool locked = true;
            std::string file;
            return alice->documents().GetStateObject().GetWorkInfo(design, version, locked, file) &&
                   version == v2 && !locked && QString::fromStdString(file) == work;
        },
        kDocumentWait));
    EXPECT_FALSE(IsWritable(work));
    EXPECT_TRUE(ReadWholeFile(work) == second);

    // Bob is told, downloads and rebuilds alice's bytes.
    const QString told = QStringLiteral("Document modified by alice: Design.bin");
    EXPECT_TRUE(WaitUntil([&] { return bob->wiring().Panes().HostView()->LogView()->Lines().contains(told); },
                          kDocumentWait));
    EXPECT_TRUE(WaitForVersionAfter(*bob, design, v1, v2));
    auto download = std::make_unique<Action>();
    download->SetDownloadVersions(bob->pump().NewOwnerID(), 1, design, false);
    ASSERT_TRUE(bob->pump().EnqueueAction(std::move(download), true));
    bob->pump().PostPumpActions();
    EXPECT_TRUE(WaitUntil(
        [&] {
            vellumcrest_object_info info;
            return bob->client().get_object_info(design, vellumcrest_object_info::kVersionSummary, info) &&
                   !info.get_is_synchronizing() && !info.get_is_unsynchronized();
        },
        kDeltaWait));
    // Outside the work folder: a scratch file there would be offered as a new
    // work file when bob disconnects.
    const QString rebuilt = QString::fromStdString(data_.path().string()) + "/Design rebuilt.bin";
    bool aborted = false;
    bool needs_download = false;
    EXPECT_TRUE(bob->documents().WriteVersionsToDisk(nullptr, design, v2, rebuilt, false, false, aborted,
                                                     needs_download, nullptr));
    EXPECT_FALSE(needs_download);
    EXPECT_TRUE(ReadWholeFile(rebuilt) == second) << "bob's rebuilt version differs from alice's file";

    vellumcrest_object_info versions;
    ASSERT_TRUE(bob->client().get_object_info(
        design, vellumcrest_object_info::kVersions | vellumcrest_object_info::kVersionMetadata, versions));
    const VellumcrestDocumentVersionMetadata* metadata = nullptr;
    for (const vellumcrest_object_version_info* version : versions.get_versions())
        if (version->version_id == v2)
            metadata =
                dynamic_cast<const VellumcrestDocumentVersionMetadata*>(&version->get_metadata_object());
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(metadata->Description.view(), "second draft");
    EXPECT_EQ(metadata->ReceiptRequested, 1u);
    EXPECT_EQ(metadata->Size, static_cast<std::uint64_t>(second.size()));

    CloseWindow(bob);
    CloseWindow(alice);
}

TEST_F(CheckInOverOffice, AKeptLockStaysWritableAndAnUnchangedCheckInOnlyUnlocks)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    QString work;
    const std::int64_t design = CreateCheckedOut(*alice, "Design.bin", GeneratedBytes(256 * 1024, 3), work);
    ASSERT_NE(design, 0);
    QString notes_work;
    const QByteArray written = GeneratedBytes(64 * 1024, 5);
    const std::int64_t notes = CreateCheckedOut(*alice, "Notes.bin", written, notes_work);
    ASSERT_NE(notes, 0);
    const std::uint32_t notes_version = CompleteVersion(*alice, notes);

    // A new version with the lock kept: still checked out, still writable.
    ASSERT_TRUE(WriteWholeFile(work, GeneratedBytes(256 * 1024, 4)));
    const std::uint32_t v1 = CompleteVersion(*alice, design);
    std::uint32_t v2 = 0;
    {
        const CheckInOptionsAnswer answer(CheckInChoice{QString(), true, false});
        ASSERT_TRUE(alice->documents().CheckIn({design}, false, 0));
        ASSERT_TRUE(WaitForVersionAfter(*alice, design, v1, v2));
    }
    EXPECT_TRUE(Settles(alice->app));
    EXPECT_TRUE(LockOf(*alice, design).here);
    EXPECT_TRUE(IsWritable(work));
    EXPECT_TRUE(alice->documents().IsOpenForEditing(design));

    // Notes left as written: the check-in only unlocks it, without a
    // question (Shift not held, the option off).
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    ASSERT_EQ(FindDocument(*bob, "Notes.bin"), notes);
    EXPECT_TRUE(WaitForLock(*bob, notes, {false, true, "alice"}));
    alice->wiring().Central().GetUserOptions().SetItem(&COptions::StoredItems::show_check_in_options, false);
    // A given owner queues without pumping, so the queue shows what was asked.
    ASSERT_TRUE(alice->documents().CheckIn({notes}, false, alice->pump().NewOwnerID()));
    ASSERT_EQ(alice->pump().Queue().Count(), 1u);
    EXPECT_EQ(alice->pump().Queue().At(0).type, kUnlockType);
    EXPECT_TRUE(alice->prompter.asked().empty());
    alice->pump().PostPumpActions();
    EXPECT_TRUE(WaitUntil([&] { return !LockOf(*alice, notes).here; }, kDocumentWait));
    EXPECT_TRUE(WaitForLock(*bob, notes, {}));
    EXPECT_EQ(CompleteVersion(*alice, notes), notes_version);
    // The design keeps its lock.
    EXPECT_TRUE(WaitForLock(*bob, design, {false, true, "alice"}));

    CloseWindow(bob);
    CloseWindow(alice);
}

TEST_F(CheckInOverOffice, AFileCutWhileItsVersionUploadsIsToldAndTheNextCheckInOffersToCheckItInAsItIsNow)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    COptions& options = alice->wiring().Central().GetUserOptions();
    options.SetItem(&COptions::StoredItems::show_check_in_options, false);
    // Several chunks, so that the file is read again after it was cut.
    options.SetItem(&COptions::StoredItems::upload_chunk_kb, 64u);
    const QByteArray first = GeneratedBytes(512 * 1024, 11);
    QString work;
    const std::int64_t big = CreateCheckedOut(*alice, "Big.bin", first, work);
    ASSERT_NE(big, 0);
    QString notes_work;
    const std::int64_t notes =
        CreateCheckedOut(*alice, "Notes.bin", GeneratedBytes(32 * 1024, 12), notes_work);
    ASSERT_NE(notes, 0);
    const std::uint32_t v1 = CompleteVersion(*alice, big);
    ASSERT_NE(v1, 0u);

    // The edited file is cut to 100 KB of new bytes once its upload has read
    // its first chunk.
    const QByteArray cut = GeneratedBytes(100 * 1024, 14);
    ShrinksAfterFirstRead shrinking(work.toStdString(), cut);
    alice->documents().SetCheckInReads(shrinking);
    ASSERT_TRUE(WriteWholeFile(work, GeneratedBytes(512 * 1024, 13)));
    const QString changed = QStringLiteral("The following file changed while it was uploading");
    alice->prompter.Answer(PromptAnswer::Ok);
    ASSERT_TRUE(alice->documents().CheckIn({big}, false, 0));
    ASSERT_TRUE(WaitUntil([&] { return Asked(alice->prompter, changed); }, kDocumentWait))
        << "the user is not told that the file changed";
    EXPECT_TRUE(shrinking.shrunk());
    EXPECT_TRUE(Settles(alice->app));
    vellumcrest_object_info info;
    ASSERT_TRUE(alice->client().get_object_info(big, vellumcrest_object_info::kVersionSummary, info));
    EXPECT_TRUE(info.get_has_incomplete_version());
    EXPECT_TRUE(LockOf(*alice, big).here);

    // Declined: the document stays as it is; Notes is checked in all the same.
    const QString question = QStringLiteral("The following file changed while its new version was uploading");
    const std::uint32_t notes_v1 = CompleteVersion(*alice, notes);
    ASSERT_TRUE(WriteWholeFile(notes_work, GeneratedBytes(32 * 1024, 15)));
    alice->prompter.Answer(PromptAnswer::No);
    EXPECT_TRUE(alice->documents().CheckIn({big, notes}, false, 0));
    EXPECT_TRUE(Asked(alice->prompter, question)) << "the check-in does not offer a way on";
    std::uint32_t notes_v2 = 0;
    EXPECT_TRUE(WaitForVersionAfter(*alice, notes, notes_v1, notes_v2));
    EXPECT_TRUE(WaitForLock(*alice, notes, {}));
    EXPECT_TRUE(Settles(alice->app));
    ASSERT_TRUE(alice->client().get_object_info(big, vellumcrest_object_info::kVersionSummary, info));
    EXPECT_TRUE(info.get_has_incomplete_version());
    EXPECT_TRUE(LockOf(*alice, big).here);
    EXPECT_TRUE(ReadWholeFile(work) == cut);

    // Accepted: the unfinished version goes and, once it is gone, the file
    // as it is now becomes the next version.
    alice->prompter.Answer(PromptAnswer::Yes);
    alice->documents().CheckIn({big}, false, 0);
    ASSERT_FALSE(alice->prompter.asked().empty());
    EXPECT_TRUE(alice->prompter.asked().back().text.startsWith(question));
    std::uint32_t v2 = 0;
    ASSERT_TRUE(WaitForVersionAfter(*alice, big, v1, v2));
    EXPECT_TRUE(WaitForLock(*alice, big, {}));
    EXPECT_TRUE(Settles(alice->app));

    // The office holds the new version with the new bytes, and the old one.
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    ASSERT_EQ(FindDocument(*bob, "Big.bin"), big);
    EXPECT_TRUE(WaitForVersionAfter(*bob, big, v1, v2));
    EXPECT_TRUE(RestoredNewest(*bob, big) == cut);
    CollectingOutputStream::record output;
    bool download_needed = true;
    EXPECT_TRUE(bob->client().reconstruct_version(big, v1, false, collecting_outputs(&output), nullptr, 0,
                                                  nullptr, download_needed));
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(output.bytes.data()),
                           static_cast<qsizetype>(output.bytes.size())) == first);

    CloseWindow(bob);
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::check_in_over_office_test
