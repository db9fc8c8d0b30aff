#pragma once
// The users area as the application shell calls it, answering through the
// users controller once one is attached (until then the null area: no
// rows, every command disabled). The session start's SetFilter lists the
// users and marks the controller started; an activity carries the
// activity time and the logout time, of which a login or a presence change
// takes the first and a logout the second.
#include "ui/shell/area_panes/area_port_forwarding.h"
#include "ui/shell/ports/null_areas.h"
#include "ui/users/directory/user_dir_interface.h"

namespace vc::users {

class UserDirInterfaceArea final : public vc::shell::NullUserDirectoryArea,
                                   public vc::shell::AreaPortForwarding<CUserDirInterface>
{
public:
    bool IsCommandEnabled(int code) override
    {
        return Attached() != nullptr && Attached()->IsCommandEnabled(code);
    }
    QStringList GetSelectedUserNames() const override
    {
        return Attached() != nullptr ? Attached()->GetSelectedUserNames() : QStringList();
    }
    bool IsSingleSelection() const override
    {
        return Attached() != nullptr && Attached()->IsSingleSelection();
    }
    void OnSignKey() override { Forward(&CUserDirInterface::OnSignKey); }
    void FingerprintSelected() override { Forward(&CUserDirInterface::FingerprintSelected); }
    void SetFilter(std::int32_t filter, bool refresh) override
    {
        if (Attached() == nullptr)
            return;
        if (refresh)
            Attached()->Start(static_cast<std::uint32_t>(filter));
        else
            Attached()->SetFilter(static_cast<std::uint32_t>(filter), false);
    }
    void RefreshList() override { Forward(&CUserDirInterface::RefreshList); }
    void Stop() override { Forward(&CUserDirInterface::Stop); }
    void UpdateStatusText() override { Forward(&CUserDirInterface::UpdateStatusText); }
    void UpdateUserPresence(const QString& user_name, const QString& status, std::int64_t activity_time,
                            std::int64_t /*logout_time*/) override
    {
        Forward(&CUserDirInterface::UpdateUserPresence, user_name, status, activity_time);
    }
    void UpdateUserOnlineState(const QString& user_name, const QString& status, bool online,
                               std::int64_t activity_time, std::int64_t logout_time) override
    {
        Forward(&CUserDirInterface::UpdateUserOnlineState, user_name, online, status,
                online ? activity_time : logout_time);
    }
    void SetActive(bool active) override { Forward(&CUserDirInterface::SetActive, active); }
};

} // namespace vc::users
