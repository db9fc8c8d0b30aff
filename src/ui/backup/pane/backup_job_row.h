#pragma once
// What the backup controller writes into one job's row: the job's own
// values and, while it runs, its progress. A job that is not running comes
// with no progress (counts and sizes 0, elapsed minutes -1).
#include <cstdint>
#include <string>

namespace vc::backup {

struct BackupJobRow
{
    std::int64_t job_id = 0;
    std::string name;
    // Runs on this computer (the job's lock is ours).
    bool local = false;
    bool running = false;
    // The job's last outcome ("Success", "Never Run", or the failure).
    std::string last_status;
    // The last start while running, else the last end; 0 never.
    std::int64_t last_run_time = 0;
    std::string schedule;
    std::int64_t file_count = 0;
    // The file walk's index; below 0 before the first file.
    std::int64_t file_index = 0;
    std::int64_t total_bytes = 0;
    std::int64_t bytes_done = 0;
    std::int64_t elapsed_minutes = -1;
};

} // namespace vc::backup
