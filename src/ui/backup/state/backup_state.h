#pragma once
// This computer's record of the backup runs going on (class tag 0x10010),
// kept in the engine's local persistent state under state kind 3 so that a
// run goes on after the session ends and the program restarts. A job is
// running exactly while it has an entry here: its id, the minutes it has run,
// its run report as far as it got, and the id of the file iterator through
// which its files are uploaded. Entries own their report and job header.
//
// Stored form (class version 2): u32 varint count; per entry, in the map's
// order: u64 varint job id, u32 varint elapsed minutes, the report embedded
// (u32 varint tag 0x1000F, u32 varint version 2, its fields), u64 varint
// iterator id. The job header is not stored: it is null after reading until
// SetSessionInfo fetches it. Reading recreates the bucket table with as many
// buckets as entries.
//
// The state comes from this computer's disk, which can be damaged: a report
// of another class or version, an entry of job id 0, a job twice or a count
// beyond the stored bytes is refused with the serializer's exception (logged),
// and the engine's default empty state takes its place.
//
// Fatal (our own misuse): adding a job that already runs or has id 0; asking
// for or removing a job that does not run; writing an entry whose key is not
// its job id or whose job id is 0.
#include "engine/foundation/containers/vellumcrest_rehash_map.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "ui/backup/jobs/backup_job.h"
#include "ui/backup/jobs/backup_job_run_report.h"

#include <cstdint>
#include <memory>

class BackupStateStore;

namespace vc::shell {
class CHostTreeView;
class EnginePort;
} // namespace vc::shell

class CBackupState : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10010;
    static constexpr std::uint32_t kMinimumClassVersion = 2;
    static constexpr std::uint32_t kClassVersion = 2;
    static constexpr std::uint32_t kInitialBuckets = 17;
    static constexpr int kBlockSize = 10;

    struct BackupStateInfo
    {
        std::int64_t job_id = 0;
        std::int32_t elapsed_minutes = 0;
        std::unique_ptr<VellumcrestBackupJobRunReport> report;
        std::unique_ptr<VellumcrestBackupJob> job_header;
        std::int64_t iterator_id = 0;
    };

    CBackupState();
    CBackupState(const CBackupState&) = delete;
    CBackupState& operator=(const CBackupState&) = delete;
    ~CBackupState() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Records the controller that stores the state, then fetches each job's
    // header object; a job whose header cannot be fetched leaves every filter
    // of the filter tree and keeps its entry.
    void SetSessionInfo(BackupStateStore* controller, vc::shell::EnginePort& engine,
                        vc::shell::CHostTreeView& filters);

    // Starts a run: elapsed minutes 0; takes the report and the header; stores.
    void AddBackupJob(std::int64_t job_id, std::unique_ptr<VellumcrestBackupJobRunReport> report,
                      std::unique_ptr<VellumcrestBackupJob> job_header, std::int64_t iterator_id);
    // Ends a run: the entry goes with its report and header; stores.
    void RemoveBackupJob(std::int64_t job_id);

    std::int32_t GetElapsedMinutes(std::int64_t job_id) const;
    // Does not store the state.
    void IncrementElapsedMinutes(std::int64_t job_id);
    std::int64_t GetBackupIteratorID(std::int64_t job_id) const;
    // Still owned by the entry.
    VellumcrestBackupJobRunReport* GetBackupReport(std::int64_t job_id) const;
    // Null until SetSessionInfo fetched it, or when it could not be fetched.
    const VellumcrestBackupJob* GetJobHeader(std::int64_t job_id) const;
    bool HasBackupJob(std::int64_t job_id) const;

    int GetJobCount() const { return running_jobs_.GetCount(); }
    std::uint32_t GetBucketCount() const { return running_jobs_.GetHashTableSize(); }

private:
    using RunningJobs = CRehashMap<std::int64_t, std::int64_t, BackupStateInfo*, BackupStateInfo*>;

    BackupStateInfo& Entry(std::int64_t job_id, const char* function) const;
    void DeleteEntries();
    void Store();
    void Write(vellumcrest_serializer& serializer);
    void Read(vellumcrest_serializer& serializer);

    BackupStateStore* controller_ = nullptr;
    RunningJobs running_jobs_{kInitialBuckets, kBlockSize};
};
