// Reads arbitrary bytes as the user's options, the office policy or a backup
// job's objects the way the engine reads them from the server and the office
// data: through the front-end object builder and the try-form of the
// serializer. Nothing may crash or end the process; an object that reads
// (other than the options) must write bytes that read back to an object
// writing the same bytes (the options are only read: their writing saves the
// local part to the profile, which a fuzzer must not touch). A backup job
// that reads must also describe itself and answer whether it is due, and a
// run report must give its texts.
//
// Input: bit 4 of the first byte picks the backup classes, and then bits 1
// and 2 which one (job, metadata, run metadata, run report); otherwise bit 1
// picks the class (set: the policy). A first byte with the low bit set is
// taken as a whole envelope as it stands, otherwise the rest is wrapped in an
// envelope with a correct checksum.
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "fatal_input_capture.h"
#include "support/serializable_test_objects.h"
#include "support/ui/manual_clock.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_metadata.h"
#include "ui/backup/jobs/backup_job_run_metadata.h"
#include "ui/backup/jobs/backup_job_run_report.h"
#include "ui/security/office_options.h"
#include "ui/shell/options/user_options.h"
#include "ui/shell/types/front_end_object_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kBackupClassTags[] = {
    VellumcrestBackupJob::kClassTag,
    VellumcrestBackupJobMetadata::kClassTag,
    VellumcrestBackupJobRunMetadata::kClassTag,
    VellumcrestBackupJobRunReport::kClassTag,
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    fuzz::FatalInputCapture capture(data, size);
    const bool backup = (data[0] & 0x10) != 0;
    const bool policy = (data[0] & 2) != 0;
    const std::vector<std::uint8_t> stored = vc::test::enveloped_unless_flagged(data, size);
    std::uint32_t tag = policy ? COfficeOptions::kClassTag : COptions::kClassTag;
    if (backup)
        tag = kBackupClassTags[(data[0] >> 1) & 3];
    const auto object = Read(stored, tag);
    if (!object || tag == COptions::kClassTag)
        return 0;
    UseBackupObject(*object);

    const std::vector<std::uint8_t> written = vc::test::serialize_to_bytes(*object);
    const auto again = Read(written, tag);
    if (!again)
        Fail("an object that was read writes bytes that are refused");
    if (vc::test::serialize_to_bytes(*again) != written)
        Fail("an object read back writes different bytes");
    return 0;
}
