// The reconstruction dialog over the real engine and the stand-in office in
// process: alice uploads three versions of one document (the second and the
// third as deltas) and downloads them; the dialog rebuilds the newest in full
// and writes all three raw into an inter-office package, whose files give the
// newest version again once their deltas are applied.
#include "end_to_end/end_to_end_support.h"
#include "engine/storage/delta/vellumcrest_delta_reconstructor_stream.h"
#include "engine/storage/recording_output_stream.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "support/generated_content.h"
#include "support/office_versions.h"
#include "support/share_list_samples.h"
#include "support/ui/manual_delay_timer.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/inter_office/inter_office_file_names.h"
#include "ui/documents/inter_office/vellumcrest_inter_office_documents.h"
#include "ui/documents/versions/reconstruction_dialog.h"
#include "ui/shell/engine/client_engine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <thread>

namespace vc::test {
namespace {

// The object is created with this value and every version request repeats it, so a version agrees
// with the object it belongs to.
constexpr std::uint32_t kDocument = 1;
// Content is a function of this seed and the byte's offset, so the test can compute what any
// version must hold instead of keeping copies.
constexpr std::uint64_t kSeed = 11;
// 204,800 bytes are three blocks of 65,536, the size the streams here are given, and a shorter one
// of 8,192, so the last block is a partial one.
constexpr std::uint64_t kSize = 200 * 1024;

// The dialog takes its wait indicator from outside. Empty overrides let it run without touching a
// real cursor.
class NoWaits : public WaitIndicator
{
public:
    void BeginWait() override {}
    void EndWait() override {}
};

class ReconstructionOverOffice : public EndToEnd
{
protected:
    // Answers 0 when no object could be made, which the test checks before going on. The
    // permission word 4095 has the twelve lowest bits set.
    std::int64_t CreateDocument(Engine& alice)
    {
        return create_locked_object(alice, "report", {{"alice", 4095}}, kDocument, 3000);
    }

    // Makes the version first and then sends its content, waiting for each request's own event
    // before going on. The helper returns a value, so it can use only the EXPECT forms: after a
    // failure it still runs on and returns whatever number it has.
    std::uint32_t UploadVersion(Engine& alice, std::int64_t object_id, std::uint32_t parent,
                                const std::set<std::uint64_t>& edits)
    {
        front::VersionMetadata metadata("version");
        std::uint32_t version = 0;
        // Both requests write their number here, so each wait has to follow its own request before
        // the next one replaces the number.
        std::int32_t id = -1;
        EXPECT_TRUE(alice.client.request_create_object_version(object_id, true, kDocument, parent, &metadata,
                                                               nullptr, version, id));
        EXPECT_NE(wait_request_event(alice, 0x11, id, 3000), nullptr);
        // A parent of 0 marks the first version, which has nothing to be a delta against. The
        // edits are offsets into the seeded content and not into the parent's, so a later version
        // must list its parent's edits again.
        EXPECT_TRUE(alice.client.request_upload_object_version(
            object_id, true, version, parent == 0,
            std::make_unique<GeneratedContentStream>(64 * 1024, kSize, kSeed, edits), id));
        EXPECT_NE(wait_request_event(alice, 0x16, id, 3000), nullptr);
        return version;
    }

    // Works out a version's bytes without the engine: an edited offset holds the inverse of its
    // generated byte. The inversion is done in int, so the cast cuts it back to one byte; 0x0F
    // becomes 0xF0.
    static ByteVector Expected(const std::set<std::uint64_t>& edits)
    {
        ByteVector out(kSize);
        for (std::uint64_t i = 0; i < kSize; ++i)
            out[i] = edits.count(i) != 0 ? static_cast<std::uint8_t>(~generated_byte(kSeed, i))
                                         : generated_byte(kSeed, i);
        return out;
    }

    // Runs the dialog to its end; its answer.
    static int Run(CReconstructionDialog& dialog)
    {
        // Static, because the dialog is given references to these and is still questioned after
        // this function has returned. Both runs of the test share them, and the clock comes before
        // the timer built on it.
        static NoWaits waits;
        static ManualClock clock;
        static ManualDelayTimer delay(clock);
        dialog.SetWorkerServices(waits, delay);
        return dialog.DoModal();
    }

    // Must stay above installed_, which is built from it: members are constructed in this order
    // and destroyed in the reverse one, so the registry outlives its installation.
    PopupRegistry popups_;
    ScopedPopupRegistry installed_{popups_};
};

// Binary mode keeps line-end bytes as they are. A file that cannot be opened gives an empty
// vector, which then fails the caller's comparison. The braces pick the iterator-range
// constructor, since the iterators do not convert to bytes.
ByteVector FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A raw version file: its data and its metadata block apart.
struct RawVersion
{
    // The whole content for the first version, only the delta's own bytes for a later one.
    ByteVector data;
    // Handed to the reconstructor beside the delta's data; ReadRaw fills it for a full version
    // too, where the test leaves it unused.
    ByteVector metadata;
};

// Pulls the file through the engine's own input stream, which separates data from metadata. Both
// are copied out because the stream ends with this function.
RawVersion ReadRaw(const std::string& path)
{
    FileConstructorInputStream in(64 * 1024, 0, 0, 0, nullptr, path, vc::platform::File{}, true);
    RawVersion raw;
    while (!in.IsEndOfData()) {
        // Without the break a failed read might never reach the end of the data, and the loop
        // would not stop.
        if (!in.ProcessNextChunk()) {
            ADD_FAILURE() << "cannot read " << path;
            break;
        }
        // A step may succeed and still leave no valid chunk, so the chunk is looked at only after
        // this check.
        if (in.IsChunkValid())
            raw.data.insert(raw.data.end(), in.GetChunk(), in.GetChunk() + in.GetChunkSize());
    }
    raw.metadata.assign(in.GetMetadata(), in.GetMetadata() + in.GetMetadataSize());
    return raw;
}

// Rebuilds one version from the full bytes of the version before it and a delta. Delta and base go
// in as memory streams over the caller's buffers, which must stay unchanged until the pull is
// over; the result gathers in a separate record.
ByteVector ApplyDelta(const ByteVector& base, const RawVersion& delta)
{
    DeltaReconstructor reconstructor;
    CollectingOutputStream::record rebuilt;
    DeltaReconstructorInputStream stream(
        64 * 1024, 0, 0, 0, collecting_outputs(&rebuilt), delta.metadata.data(),
        static_cast<std::uint32_t>(delta.metadata.size()),
        std::make_unique<MemoryConstructorInputStream>(64 * 1024, 0, 0, 0, nullptr, delta.data.data(),
                                                       static_cast<std::uint32_t>(delta.data.size())),
        std::make_unique<MemoryConstructorInputStream>(64 * 1024, 0, 0, 0, nullptr, base.data(),
                                                       static_cast<std::uint32_t>(base.size())),
        &reconstructor);
    // The collected bytes count as a version only if the stream ran to its end, so another result
    // fails the test even when some output was written.
    EXPECT_EQ(pull_to_end(stream), StreamChunkResult::end_of_data);
    return rebuilt.bytes;
}

TEST_F(ReconstructionOverOffice, RebuildsInFullAndWritesRawVersionsAsAPackage)
{
    // Offset 5 lies in the first block of 65,536 bytes and 70000 in the second.
    const std::set<std::uint64_t> second_edits{5, 70000};
    // Repeats the second version's edits, as each set is applied to the seeded content. The new
    // ones fall in the third block and on the very last byte, 204,799, so the short final block
    // changes as well.
    const std::set<std::uint64_t> third_edits{5, 70000, 150000, kSize - 1};
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    const std::int64_t object_id = CreateDocument(alice);
    ASSERT_NE(object_id, 0);
    const std::uint32_t first = UploadVersion(alice, object_id, 0, {});
    const std::uint32_t second = UploadVersion(alice, object_id, first, second_edits);
    const std::uint32_t third = UploadVersion(alice, object_id, second, third_edits);
    std::int32_t id = -1;
    // The dialogs below rebuild from downloaded versions, so the download must have ended before
    // the first one runs.
    ASSERT_TRUE(alice.client.request_download_object_versions(object_id, id));
    ASSERT_NE(wait_request_event(alice, 0x1d, id, 3000), nullptr);

    vc::shell::ClientEngine client(alice.client);
    TempDir folder;

    // Version 3 in full, with its checksum list.
    const std::vector<std::int64_t> one_id{object_id};
    const std::vector<std::uint32_t> newest{third};
    const std::vector<std::string> full_path{(folder / "report.bin").string()};
    // Ids, versions and paths belong together by index. The three flags after the names are the
    // exact opposite of those in the raw run below.
    CReconstructionDialog full(client, one_id, newest, full_path, nullptr, false, true, false, nullptr);
    ASSERT_EQ(Run(full), kIdOk);
    ASSERT_TRUE(full.success());
    EXPECT_EQ(FileBytes(full_path[0]), Expected(third_edits));
    std::vector<std::uint32_t> checksums;
    full.GetChecksum(0, checksums);
    // Only a lower bound, so the test does not fix the exact length of the list.
    EXPECT_GE(checksums.size(), 3u);

    // Versions 1 to 3 raw into a package.
    const std::string package_folder = (folder / "package").string();
    const std::vector<std::int64_t> ids(3, object_id);
    const std::vector<std::uint32_t> versions{first, second, third};
    std::vector<std::string> paths;
    auto entry = std::make_unique<VellumcrestInterOfficeDocument>();
    entry->SetDocument(std::make_unique<VellumcrestDocument>());
    entry->GetDocument().SetDocumentName("report");
    entry->SetDocumentMetadata(std::make_unique<VellumcrestDocumentMetadata>());
    entry->SetDocumentPrivateData(std::make_unique<VellumcrestDocumentPrivateData>());
    // Files are numbered by place in the package, from 1, and not by the version numbers the
    // office gave. Only the first version was uploaded whole, hence the delta mark from k = 2 on.
    for (std::uint32_t k = 1; k <= 3; ++k) {
        paths.push_back(JoinInterOfficePath(package_folder, InterOfficeVersionFileName(k)));
        entry->AddDocumentVersion(InterOfficeVersionFileName(k), k > 1,
                                  std::make_unique<VellumcrestDocumentVersionMetadata>());
    }
    const std::vector<std::string> names(3, "report");
    CReconstructionDialog raw(client, ids, versions, paths, &names, true, false, true, nullptr);
    ASSERT_EQ(Run(raw), kIdOk);
    ASSERT_TRUE(raw.success());
    VellumcrestInterOfficeDocuments package;
    package.Add(std::move(entry));
    // Stored after the dialog has written the version files into the same folder. The entry has
    // moved into the package and is null from then on.
    ASSERT_TRUE(package.StoreToFile(package_folder));

    // Read back from disk, so the file names and delta marks used below are the stored ones.
    std::unique_ptr<VellumcrestInterOfficeDocuments> loaded;
    ASSERT_TRUE(VellumcrestInterOfficeDocuments::LoadFromFile(package_folder, loaded));
    ASSERT_EQ(loaded->GetCount(), 1u);
    const VellumcrestInterOfficeDocument& read = loaded->Get(0);
    ASSERT_EQ(read.GetDocumentVersionCount(), 3u);
    // Carries the rebuilt version from one round to the next, so the loop has to go from oldest to
    // newest: the first file is taken as it is, the second delta needs that result and the third
    // needs the second's.
    ByteVector content;
    for (std::size_t v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        const RawVersion file =
            ReadRaw(JoinInterOfficePath(package_folder, read.GetDocumentVersionFilename(v)));
        // Here v counts from 0, so v > 0 matches the k > 1 used when the entry was filled.
        EXPECT_EQ(read.GetDocumentVersionDelta(v), v > 0);
        // The old content is the base while the new one is built apart from it; it is replaced
        // only once ApplyDelta has returned.
        content = read.GetDocumentVersionDelta(v) ? ApplyDelta(content, file) : file.data;
    }
    EXPECT_EQ(content, Expected(third_edits));
}

} // namespace
} // namespace vc::test
