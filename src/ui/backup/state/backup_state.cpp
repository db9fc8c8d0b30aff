/*
 * Keeps one heap entry per running job in a map keyed by job id, and turns that map into stored
 * bytes and back. Adding or removing a run changes the map first and then asks the controller to
 * store it; counting minutes changes memory only. After a read the entries lack their job headers
 * and the state may lack its controller, so SetSessionInfo has to run before headers are used or
 * changes reach the disk. The accessors go through Entry, which is fatal for a job that has no
 * entry.
 */
#include "ui/backup/state/backup_state.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/backup/state/backup_state_store.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/ports/engine_port.h"

#include <vector>

namespace {

// Every stored entry takes more bytes than this (ids, minutes, the report's
// header and its times), so a count beyond the stored bytes is damage.
constexpr std::uint32_t kEntryBytesAtLeast = 8;

void WriteReport(vellumcrest_serializer& serializer, VellumcrestBackupJobRunReport& report)
{
    // Tag and version go ahead of the fields because ReadReport checks them in this order before
    // it makes a report.
    serializer.write_varint32(VellumcrestBackupJobRunReport::kClassTag);
    serializer.write_varint32(VellumcrestBackupJobRunReport::kClassVersion);
    report.bufferize(serializer);
}

std::unique_ptr<VellumcrestBackupJobRunReport> ReadReport(vellumcrest_serializer& serializer)
{
    if (serializer.read_varint32() != VellumcrestBackupJobRunReport::kClassTag)
        vellumcrest_serializer::fail("vellumcrest_serializer::bufferize: invalid object");
    const std::uint32_t version = serializer.read_varint32();
    if (version != VellumcrestBackupJobRunReport::kClassVersion)
        vellumcrest_serializer::fail("vellumcrest_serializer::bufferize: invalid class version");
    auto report = std::make_unique<VellumcrestBackupJobRunReport>();
    report->version = version;
    report->bufferize(serializer); // a refused report goes with the unique_ptr
    return report;
}

} // namespace

CBackupState::CBackupState() = default;

CBackupState::~CBackupState()
{
    DeleteEntries();
}

void CBackupState::DeleteEntries()
{
    // The map holds plain pointers, so removing them alone would leak the entries. Deleting an
    // entry also frees its report and header; RemoveAll must follow at once, as the pointers left
    // in the map are dead.
    running_jobs_.ForEach([](std::int64_t, BackupStateInfo* info) { delete info; });
    running_jobs_.RemoveAll();
}

void CBackupState::bufferize(vellumcrest_serializer& serializer)
{
    if (serializer.is_writing())
        Write(serializer);
    else
        Read(serializer);
}

void CBackupState::Write(vellumcrest_serializer& serializer)
{
    constexpr const char* kFunction = "CBackupState::bufferize";
    // The count goes out before the entries because Read sizes its table and its loop by it.
    const int count = running_jobs_.GetCount();
    serializer.write_varint32(static_cast<std::uint32_t>(count));
    int written = 0;
    running_jobs_.ForEach([&](std::int64_t key, BackupStateInfo* info) {
        // A missing report is fatal here because Read expects one in each entry; leaving it out
        // would shift all the bytes behind it.
        if (info == nullptr || key != info->job_id || info->job_id == 0 || !info->report)
            VC_FATAL(kFunction);
        serializer.write_varint64(static_cast<std::uint64_t>(info->job_id));
        serializer.write_varint32(static_cast<std::uint32_t>(info->elapsed_minutes));
        WriteReport(serializer, *info->report);
        serializer.write_varint64(static_cast<std::uint64_t>(info->iterator_id));
        ++written;
    });
    // A count that differs from the entries written would make the stored form unreadable.
    if (written != count)
        VC_FATAL(kFunction);
}

void CBackupState::Read(vellumcrest_serializer& serializer)
{
    // Reading replaces the state: entries held before are freed first, and stay gone if the read
    // then fails.
    DeleteEntries();
    const std::uint32_t count = serializer.read_varint32();
    // Checked before the table is sized, so a damaged count cannot ask for a huge one. With 100
    // bytes left, 100 / 8 gives 12, and a count of 13 is refused.
    if (count > serializer.buffer()->remaining() / kEntryBytesAtLeast)
        vellumcrest_serializer::fail("CBackupState::bufferize: more entries than stored bytes");
    if (count > 0)
        running_jobs_.InitHashTable(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The unique_ptr holds the entry until it is in the map, so one refused halfway is freed
        // with its report, while entries already added stay with the map.
        auto info = std::make_unique<BackupStateInfo>();
        info->job_id = static_cast<std::int64_t>(serializer.read_varint64());
        info->elapsed_minutes = static_cast<std::int32_t>(serializer.read_varint32());
        info->report = ReadReport(serializer);
        info->iterator_id = static_cast<std::int64_t>(serializer.read_varint64());
        if (info->job_id == 0)
            vellumcrest_serializer::fail("CBackupState::bufferize: an entry of job id 0");
        // Setting the same key twice would replace the pointer in the map and leak the first
        // entry.
        if (running_jobs_.PLookup(info->job_id) != nullptr)
            vellumcrest_serializer::fail("CBackupState::bufferize: a job with two entries");
        const std::int64_t job_id = info->job_id;
        running_jobs_.SetAt(job_id, info.release());
    }
}

void CBackupState::SetSessionInfo(BackupStateStore* controller, vc::shell::EnginePort& engine,
                                  vc::shell::CHostTreeView& filters)
{
    constexpr const char* kFunction = "CBackupState::SetSessionInfo";
    controller_ = controller;
    // The entries are gathered first so that the engine and the filter tree are not called while
    // the map is being walked.
    std::vector<BackupStateInfo*> entries;
    running_jobs_.ForEach([&](std::int64_t key, BackupStateInfo* info) {
        if (info == nullptr || key != info->job_id || info->job_id == 0)
            VC_FATAL(kFunction);
        entries.push_back(info);
    });
    for (BackupStateInfo* info : entries) {
        vellumcrest_object_info object_info;
        // The old header goes before the fetch, so a failed fetch leaves null and not a header
        // from an earlier session.
        info->job_header.reset();
        if (engine.get_object_info(info->job_id, vellumcrest_object_info::kHeaderObject, object_info) &&
            object_info.has(vellumcrest_object_info::kHeaderObject) &&
            dynamic_cast<VellumcrestBackupJob*>(object_info.header_object.get()) != nullptr) {
            // The dynamic_cast above has proved the type, and it also turns away a null header.
            // Release moves the ownership from object_info to the entry.
            info->job_header.reset(static_cast<VellumcrestBackupJob*>(object_info.header_object.release()));
            continue;
        }
        // The run stays recorded; its job is no longer listed.
        LogMessageFormat("%s: the header of job %lld cannot be fetched", kFunction,
                         static_cast<long long>(info->job_id));
        filters.RemoveObjIDfromAllFilters(info->job_id, true);
    }
}

void CBackupState::AddBackupJob(std::int64_t job_id, std::unique_ptr<VellumcrestBackupJobRunReport> report,
                                std::unique_ptr<VellumcrestBackupJob> job_header, std::int64_t iterator_id)
{
    // A null report is refused because Write could not store the entry; a null job header is
    // accepted, as after a read.
    if (job_id == 0 || !report || HasBackupJob(job_id))
        VC_FATAL("CBackupState::AddBackupJob");
    auto info = std::make_unique<BackupStateInfo>();
    info->job_id = job_id;
    info->report = std::move(report);
    info->job_header = std::move(job_header);
    info->iterator_id = iterator_id;
    running_jobs_.SetAt(job_id, info.release());
    Store();
}

void CBackupState::RemoveBackupJob(std::int64_t job_id)
{
    // The reference stays good after RemoveKey because the map holds only a pointer to the entry.
    // The key goes before the delete, and the store comes last so that the job is missing from
    // what is written.
    BackupStateInfo* info = &Entry(job_id, "CBackupState::RemoveBackupJob");
    running_jobs_.RemoveKey(job_id);
    delete info;
    Store();
}

CBackupState::BackupStateInfo& CBackupState::Entry(std::int64_t job_id, const char* function) const
{
    BackupStateInfo* const* found = running_jobs_.PLookup(job_id);
    if (found == nullptr || *found == nullptr)
        VC_FATAL(function);
    return **found;
}

std::int32_t CBackupState::GetElapsedMinutes(std::int64_t job_id) const
{
    return Entry(job_id, "CBackupState::GetElapsedMinutes").elapsed_minutes;
}

void CBackupState::IncrementElapsedMinutes(std::int64_t job_id)
{
    // The new count reaches the disk with the next store: stored at 12 and counted on to 15, a
    // state read back before that store says 12.
    ++Entry(job_id, "CBackupState::IncrementElapsedMinutes").elapsed_minutes;
}

std::int64_t CBackupState::GetBackupIteratorID(std::int64_t job_id) const
{
    return Entry(job_id, "CBackupState::GetBackupIteratorID").iterator_id;
}

VellumcrestBackupJobRunReport* CBackupState::GetBackupReport(std::int64_t job_id) const
{
    return Entry(job_id, "CBackupState::GetBackupReport").report.get();
}

const VellumcrestBackupJob* CBackupState::GetJobHeader(std::int64_t job_id) const
{
    return Entry(job_id, "CBackupState::GetJobHeader").job_header.get();
}

bool CBackupState::HasBackupJob(std::int64_t job_id) const
{
    return running_jobs_.PLookup(job_id) != nullptr;
}

void CBackupState::Store()
{
    // Before SetSessionInfo has named a controller, changes stay in memory.
    if (controller_ != nullptr)
        controller_->StoreState();
}
