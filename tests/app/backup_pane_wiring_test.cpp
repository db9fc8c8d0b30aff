// The program's backup pane: the list host shows it for the backup area,
// its gestures reach the window's backup area, the window's Edit, View
// Report and Select All take their jobs from it, and the session's start and
// end empty it.
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "support/ui/scripted_prompter.h"
#include "ui/backup/pane/backup_list_view.h"
#include "ui/backup/pane/backup_view.h"
#include "ui/shell/frame_parts/host_list_view.h"
#include "ui/shell/frame_parts/host_view.h"
#include "ui/shell/ports/null_areas.h"

#include <QHeaderView>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace backup_pane_wiring_test {

// Each override appends its verb and the job id to one list, in call order, so comparing the whole
// list shows a missing, extra, repeated or misdirected call at once.
class JobRecordingArea : public vc::shell::NullBackupArea
{
public:
    // Every command id counts as enabled here, so a command that records nothing was not held back
    // by this answer.
    bool IsCommandEnabled(int) override { return true; }
    void EditJob(std::int64_t id) override { calls.push_back("edit " + std::to_string(id)); }
    void OnViewReport(std::int64_t id) override { calls.push_back("report " + std::to_string(id)); }

    std::vector<std::string> calls;
};

class ProgramBackupPane : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app_.InitInstance());
        window_ = static_cast<vc::app::CMainFrame*>(app_.MainWindow());
        pane_ = app_.Wiring()->Panes().BackupPane();
        ASSERT_NE(pane_, nullptr);
        // The ids differ from the row numbers on purpose of the checks: job 9 sits in row 1, so
        // code that passed a row where an id belongs would record "edit 1" and fail.
        for (const std::int64_t id : {7, 9}) {
            vc::backup::BackupJobRow job;
            job.job_id = id;
            job.name = "Job " + std::to_string(id);
            job.local = true;
            pane_->ListView().SetJobRow(job);
        }
        pane_->Redisplay();
    }
    // GoogleTest runs this even when an ASSERT in SetUp failed, so it must not rely on pane_ being
    // set.
    void TearDown() override { app_.ExitInstance(0); }

    std::vector<std::int64_t> Selected() const
    {
        std::vector<std::int64_t> ids;
        pane_->GetSelectedObjectIDs(ids);
        return ids;
    }

    vc::test::ScriptedPrompter prompter_;
    JobRecordingArea area_;
    // The program is built from the prompter and the area's address, so both must stay declared
    // above it; members are destroyed in reverse order, which lets them outlive it.
    vc::app::CClientApp app_{prompter_, false, &area_};
    vc::app::CMainFrame* window_ = nullptr;
    vc::backup::CBackupView* pane_ = nullptr;
};

TEST_F(ProgramBackupPane, TheListHostShowsItForTheBackupArea)
{
    vc::shell::CHostListView* list_host = app_.Wiring()->Panes().HostView()->ListView();
    // Addresses are compared: the list host must hand out this very pane, not another one of the
    // same type.
    EXPECT_EQ(&list_host->Pane(vc::shell::AreaType::Backup), pane_);
    EXPECT_EQ(pane_->ListView().GetListCtrl().header()->count(), vc::backup::CBackupListView::kColumnCount);

    pane_->ListView().SelectRows({9});
    // The signal is emitted directly, without a mouse press that would select the row, so job 9 is
    // selected first and the index names its row, 1.
    emit pane_->ListView().GetListCtrl().doubleClicked(pane_->ListView().GetListCtrl().model()->index(1, 0));
    EXPECT_EQ(area_.calls, std::vector<std::string>{"edit 9"});
}

TEST_F(ProgramBackupPane, TheWindowsJobCommandsTakeTheSelectedJob)
{
    vc::app::MainFrameWiring& wiring = *app_.Wiring();
    // Nothing selected: no job to act on.
    EXPECT_EQ(window_->GetSelectedRowUserData(vc::shell::AreaType::Backup), 0);
    // The same id records "edit 9" below once a job is selected, so the empty list here comes from
    // the missing selection.
    wiring.RunCommand(32829);
    EXPECT_TRUE(area_.calls.empty());

    pane_->ListView().SelectRows({9});
    wiring.RunCommand(32829);
    wiring.RunCommand(32772);
    EXPECT_EQ(area_.calls, (std::vector<std::string>{"edit 9", "report 9"}));

    // Only job 9 is selected at this point, so finding 7 as well shows that the command widened
    // the selection.
    wiring.RunCommand(32870);
    EXPECT_EQ(Selected(), (std::vector<std::int64_t>{7, 9}));

    // The general Select All while the backup area is shown.
    pane_->ListView().GetListCtrl().clearSelection();
    // The selection was cleared so that the result of the previous command cannot satisfy the last
    // check, and the area is made active before the general command runs.
    wiring.Central().SetActiveType(vc::shell::AreaType::Backup, 301);
    wiring.RunCommand(32786);
    EXPECT_EQ(Selected(), (std::vector<std::int64_t>{7, 9}));
}

TEST_F(ProgramBackupPane, TheSessionsEndEmptiesIt)
{
    // SetUp left two rows in the pane, so a count of 0 is a real change.
    app_.Wiring()->Panes().OnSessionEnd();
    EXPECT_EQ(pane_->RowCount(), 0);
}

} // namespace backup_pane_wiring_test
