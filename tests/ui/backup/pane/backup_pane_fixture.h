#pragma once
// The backup pane over a recording controller and host, built and
// initialised as the list host does it, at a fixed size.
#include "ui/backup/pane/backup_job_row.h"
#include "ui/backup/pane/backup_list_view.h"
#include "ui/backup/pane/backup_pane_host.h"
#include "ui/backup/pane/backup_view.h"
#include "ui/components/list/vellum_list_model.h"
#include "ui/shell/area_panes/area_pane_fixture.h"
#include "ui/shell/ports/null_areas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vc::test {

class RecordingBackupArea : public vc::shell::NullBackupArea
{
public:
    void EditJob(std::int64_t id) override { edited.push_back(id); }
    void UpdateStatusText() override { ++status_updates; }

    std::vector<std::int64_t> edited;
    int status_updates = 0;
};

class RecordingBackupPaneHost : public vc::backup::BackupPaneHost
{
public:
    explicit RecordingBackupPaneHost(vc::shell::BackupArea& area) : BackupPaneHost(area) {}
    void FocusFilterTree() override { ++tree_focus; }

    int tree_focus = 0;
};

// A local job that is not running and last succeeded.
inline vc::backup::BackupJobRow SampleJob(std::int64_t id, const std::string& name)
{
    vc::backup::BackupJobRow job;
    job.job_id = id;
    job.name = name;
    job.local = true;
    job.last_status = "Success";
    job.last_run_time = 1700000000;
    job.schedule = "Every day at 02:00";
    return job;
}

// The job as the controller writes it while it runs.
inline vc::backup::BackupJobRow RunningJob(std::int64_t id, const std::string& name)
{
    vc::backup::BackupJobRow job = SampleJob(id, name);
    job.running = true;
    job.file_count = 10;
    job.file_index = 3;
    job.total_bytes = 10000;
    job.bytes_done = 2500;
    job.elapsed_minutes = 125;
    return job;
}

// The pane's host answers for this area, which therefore comes first.
struct RecordingBackupAreaFirst
{
    RecordingBackupArea area;
};

struct BackupPaneFixture : RecordingBackupAreaFirst,
                           AreaPaneFixture<vc::backup::CBackupView, RecordingBackupPaneHost>
{
    BackupPaneFixture() : AreaPaneFixture(300, area) {}

    void Fill(const std::vector<vc::backup::BackupJobRow>& jobs)
    {
        for (const vc::backup::BackupJobRow& job : jobs)
            List().SetJobRow(job);
        pane.Redisplay();
    }
    std::string Cell(std::int64_t id, int column) { return Ctrl().GetItemText(List().FindRowOf(id), column); }
};

} // namespace vc::test
