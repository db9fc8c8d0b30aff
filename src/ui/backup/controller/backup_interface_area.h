#pragma once
// The backup area the program runs with: every call of the shell answers
// through the backup controller once one is attached; before that, and for
// the calls that need a session's state outside one, it answers as an area
// without jobs.
#include "ui/backup/controller/backup_interface.h"
#include "ui/shell/ports/backup_area.h"

namespace vc::backup {

class BackupInterfaceArea final : public vc::shell::BackupArea
{
public:
    void Attach(CBackupInterface* controller) { controller_ = controller; }

    // --- session life ---
    bool LoadStateObject() override { return controller_ == nullptr || controller_->LoadStateObject(); }
    Ids GetJobIDs() const override { return controller_ != nullptr ? controller_->GetJobIDs() : Ids(); }
    void StoreState() override
    {
        if (controller_ != nullptr)
            controller_->StoreState();
    }
    void StoreRunProgress() override
    {
        if (controller_ != nullptr)
            controller_->StoreRunProgress();
    }
    void Stop() override
    {
        if (controller_ != nullptr)
            controller_->Stop();
    }
    void UpdateStatusText() override
    {
        if (controller_ != nullptr)
            controller_->UpdateStatusText();
    }
    void MaintenanceCheck() override
    {
        if (Ready())
            controller_->MaintenanceCheck();
    }
    void SetActive(bool active) override
    {
        if (controller_ != nullptr)
            controller_->SetActive(active);
    }

    // --- commands ---
    bool IsCommandEnabled(int code) override
    {
        return controller_ != nullptr && controller_->IsCommandEnabled(code);
    }
    void OnCreateJob() override
    {
        if (Ready())
            controller_->OnCreateJob();
    }
    void EditJob(std::int64_t id) override
    {
        if (Ready())
            controller_->EditJob(id);
    }
    void OnDeleteJobs() override
    {
        if (Ready())
            controller_->OnDeleteJobs();
    }
    void OnViewReport(std::int64_t id) override
    {
        if (Ready())
            controller_->OnViewReport(id);
    }

    // --- answers ---
    void ServerResponseCreateSuccess(Action& action) override
    {
        if (Ready())
            controller_->ServerResponseCreateSuccess(action);
    }
    void ServerResponseJobsChanged(Action& action) override
    {
        if (Ready())
            controller_->ServerResponseJobsChanged(action);
    }
    void AddJobsToFilter(const Ids& ids, bool) override
    {
        if (Ready())
            controller_->AddJobsToFilter(ids);
    }
    void ServerResponseRefreshJob(std::int64_t id) override
    {
        if (Ready())
            controller_->ServerResponseRefreshJob(id);
    }
    void ServerResponseUploadProgress(std::int64_t id, std::uint32_t, double progress) override
    {
        if (Ready())
            controller_->ServerResponseUploadProgress(id, progress);
    }
    void ServerResponseUploadDequeue(Action& action) override
    {
        if (Ready())
            controller_->ServerResponseUploadDequeue(action);
    }

    // --- a running job's file walk ---
    bool GetBackupIteratorID(std::int64_t job, std::int64_t& iterator_id) override
    {
        return Ready() && controller_->GetBackupIteratorID(job, iterator_id);
    }
    void ReportFileFailure(std::int64_t job, const std::string& path, std::uint32_t code) override
    {
        if (Ready())
            controller_->ReportFileFailure(job, path, code);
    }
    void ReportFileSuccess(std::int64_t job, const std::string& path) override
    {
        if (Ready())
            controller_->ReportFileSuccess(job, path);
    }
    void UploadRunReport(std::int64_t job) override
    {
        if (Ready())
            controller_->UploadRunReport(job, -1);
    }
    void RefreshJob(std::int64_t job) override
    {
        if (Ready())
            controller_->RefreshJob(job);
    }

private:
    bool Ready() const { return controller_ != nullptr && controller_->HasStateObject(); }

    CBackupInterface* controller_ = nullptr;
};

} // namespace vc::backup
