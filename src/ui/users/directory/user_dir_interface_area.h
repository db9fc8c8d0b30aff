#pragma once
// The users area as the application shell calls it, answering through the
// users controller once one is attached (until then the null area: no
// rows, every command disabled). The session start's SetFilter lists the
// users and marks the controller started; an activity carries the
// activity time and the logout time, of which a login or a presence change
// takes the first and a logout the second.
#include "ui/shell/ports/null_areas.h"
#include "ui/users/directory/user_dir_interface.h"

namespace vc::users {

class UserDirInterfaceArea final : public vc::shell::NullUserDirectoryArea
{
public:
    void Attach(CUserDirInterface* controller) { controller_ = controller; }

    bool IsCommandEnabled(int code) override
    {
        return controller_ != nullptr && controller_->IsCommandEnabled(code);
    }
    QStringList GetSelectedUserNames() const override
    {
        return controller_ != nullptr ? controller_->GetSelectedUserNames() : QStringList();
    }
    bool IsSingleSelection() const override
    {
        return controller_ != nullptr && controller_->IsSingleSelection();
    }
    void OnSignKey() override
    {
        if (controller_ != nullptr)
            controller_->OnSignKey();
    }
    void FingerprintSelected() override
    {
        if (controller_ != nullptr)
            controller_->FingerprintSelected();
    }
    void SetFilter(std::int32_t filter, bool refresh) override
    {
        if (controller_ == nullptr)
            return;
        if (refresh)
            controller_->Start(static_cast<std::uint32_t>(filter));
        else
            controller_->SetFilter(static_cast<std::uint32_t>(filter), false);
    }
    void RefreshList() override
    {
        if (controller_ != nullptr)
            controller_->RefreshList();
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
    void UpdateUserPresence(const QString& user_name, const QString& status, std::int64_t activity_time,
                            std::int64_t /*logout_time*/) override
    {
        if (controller_ != nullptr)
            controller_->UpdateUserPresence(user_name, status, activity_time);
    }
    void UpdateUserOnlineState(const QString& user_name, const QString& status, bool online,
                               std::int64_t activity_time, std::int64_t logout_time) override
    {
        if (controller_ != nullptr)
            controller_->UpdateUserOnlineState(user_name, online, status,
                                               online ? activity_time : logout_time);
    }
    void SetActive(bool active) override
    {
        if (controller_ != nullptr)
            controller_->SetActive(active);
    }

private:
    CUserDirInterface* controller_ = nullptr;
};

} // namespace vc::users
