// Reads arbitrary bytes as one of the user interface's own objects the way
// the engine reads them from the server and the office data: through the
// front-end object builder and the try-form of the serializer. Nothing may
// crash, hang or end the process; an object that reads (other than the
// options) must write bytes that read back to an object writing the same
// bytes (the options are only read: their writing saves the local part to the
// profile, which a fuzzer must not touch). A document's metadata that reads
// must also survive walking and removing its reply threads, a header must
// answer its tasks status, a backup job must describe itself and answer
// whether it is due, and a run report must give its texts.
//
// A document state that reads must answer its lookups and list its paths.
//
// Input: bit 5 of the first byte picks the document state; else bit 4 picks
// the backup classes, and then bits 1
// and 2 which one (job, metadata, run metadata, run report); otherwise bits 1
// to 3 pick the class (0 the options, 1 the policy, 2 to 7 the document
// header, metadata, note, task, version metadata and private data). A first
// byte with the low bit set is taken as a whole envelope as it stands,
// otherwise the rest is wrapped in an envelope with a correct checksum.
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "fatal_input_capture.h"
#include "support/serializable_test_objects.h"
#include "support/ui/manual_clock.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_metadata.h"
#include "ui/backup/jobs/backup_job_run_metadata.h"
#include "ui/backup/jobs/backup_job_run_report.h"
#include "ui/components/ports/clock.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_note.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_private_data_changes.h"
#include "ui/documents/model/document_task.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/state/doc_state.h"
#include "ui/security/office_options.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/types/front_end_object_builder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kBackupClassTags[] = {
    VellumcrestBackupJob::kClassTag,
    VellumcrestBackupJobMetadata::kClassTag,
    VellumcrestBackupJobRunMetadata::kClassTag,
    VellumcrestBackupJobRunReport::kClassTag,
};

constexpr std::uint32_t kClassTags[] = {
    COptions::kClassTag,
    COfficeOptions::kClassTag,
    VellumcrestDocument::kClassTag,
    VellumcrestDocumentMetadata::kClassTag,
    CNote::kClassTag,
    CTask::kClassTag,
    VellumcrestDocumentVersionMetadata::kClassTag,
    VellumcrestDocumentPrivateData::kClassTag,
};

class FixedClock : public Clock
{
public:
    std::uint32_t TickCount() const override { return 0; }
    std::int64_t Now() const override { return 1'200'000'000; }
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::unique_ptr<vellumcrest_serialized_object> Read(const std::vector<std::uint8_t>& stored,
                                                    std::uint32_t tag)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (!try_serialize_object_from_array(static_cast<std::uint32_t>(stored.size()), stored.data(),
                                         &VellumcrestFrontEndObjectBuilder, tag, object))
        return nullptr;
    if (!object || object->get_class_tag() != tag)
        Fail("a read succeeded with an object of another class");
    return object;
}

// What the backup pane, the one-minute check and the report dialogs ask.
void UseBackupObject(const vellumcrest_serialized_object& object)
{
    if (const auto* job = dynamic_cast<const VellumcrestBackupJob*>(&object)) {
        vc::test::ManualClock clock;
        clock.SetNow(1'200'000'000);
        (void)job->GetJobScheduleDescription();
        (void)job->GetLastStatus();
        (void)job->GetJobDue(0, clock);
        (void)job->GetJobDue(clock.Now(), clock);
        return;
    }
    if (const auto* report = dynamic_cast<const VellumcrestBackupJobRunReport*>(&object)) {
        (void)report->GetJobReport();
        if (report->GetFileFailureReportCount() > report->GetFileReportCount())
            Fail("a run report counts more failures than files");
        const int shown = report->GetFileReportCount() < 64 ? report->GetFileReportCount() : 64;
        for (int i = 0; i < shown; ++i)
            (void)report->GetFileReport(i);
        (void)TakeRebuiltRunReport(std::make_unique<VellumcrestBackupJobRunReport>(*report));
    }
}

// Walks every thread of the first notes and removes a note both ways.
void UseThreads(const VellumcrestDocumentMetadata& read)
{
    const int walked = std::min(read.GetNoteCount(), 64);
    std::vector<int> replies;
    for (int i = 0; i < walked; ++i) {
        replies.clear();
        read.FindReplies(i, true, replies);
        if (replies.size() >= static_cast<std::size_t>(read.GetNoteCount()))
            Fail("a thread holds more replies than there are notes");
    }
    VellumcrestDocument header;
    for (const bool with_replies : {true, false}) {
        VellumcrestDocumentMetadata copy = read;
        copy.SetHeader(&header);
        copy.UpdateHeader();
        if (copy.GetNoteCount() > 0)
            copy.RemoveNote(copy.GetNoteCount() / 2, "fuzz", with_replies);
        (void)header.GetTasksStatus(FixedClock());
    }
}

// What the documents controller asks of a state it read at session start.
void UseDocState(const CDocState& state)
{
    std::vector<std::int64_t> ids;
    std::vector<std::string> files;
    state.GetWorkFiles(true, ids, &files);
    state.GetUploads(ids, files);
    state.GetFileIteratorIDs(ids);
    state.GetFileIteratorPaths(files);
    state.GetDownloadIteratorIDs(ids);
    for (const std::int64_t id : ids)
        (void)state.IsInDownloadIterator(id, true);
    state.GetCopyJobIDs(ids);
    const CDocState::CachedFilters& cache = state.GetFilterCache();
    if (cache.folder_filter_ids.size() != cache.folder_paths.size())
        Fail("a cache read with folder ids and paths of different numbers");
    if (state.IsCacheValid())
        Fail("a state read with its cache marked valid");
}

void Use(vellumcrest_serialized_object& object)
{
    UseBackupObject(object);
    if (const auto* state = dynamic_cast<const CDocState*>(&object))
        UseDocState(*state);
    if (auto* metadata = dynamic_cast<VellumcrestDocumentMetadata*>(&object))
        UseThreads(*metadata);
    else if (auto* header = dynamic_cast<VellumcrestDocument*>(&object))
        (void)header->GetTasksStatus(FixedClock());
    else if (auto* private_data = dynamic_cast<VellumcrestDocumentPrivateData*>(&object)) {
        VellumcrestDocumentPrivateDataChanges copy;
        copy.CopyFrom(*private_data);
        VellumcrestDocumentPrivateData target;
        copy.ApplyTo(target);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    fuzz::FatalInputCapture capture(data, size);
    const std::uint32_t tag = (data[0] & 0x20) != 0   ? CDocState::kClassTag
                              : (data[0] & 0x10) != 0 ? kBackupClassTags[(data[0] >> 1) & 3]
                                                      : kClassTags[(data[0] >> 1) & 7];
    const std::vector<std::uint8_t> stored = vc::test::enveloped_unless_flagged(data, size);
    const auto object = Read(stored, tag);
    if (!object || tag == COptions::kClassTag)
        return 0;
    Use(*object);

    const std::vector<std::uint8_t> written = vc::test::serialize_to_bytes(*object);
    const auto again = Read(written, tag);
    if (!again)
        Fail("an object that was read writes bytes that are refused");
    if (vc::test::serialize_to_bytes(*again) != written)
        Fail("an object read back writes different bytes");
    return 0;
}
