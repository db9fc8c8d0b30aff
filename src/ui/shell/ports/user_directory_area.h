#pragma once
// The user directory as the application shell calls it: the enabling test
// of the user command codes 87 to 90, the selection, the key commands, the
// filter and list, the session end and the presence reactions.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vc::shell {

class UserDirectoryArea
{
public:
    static constexpr int kFirstCommand = 87;
    static constexpr int kLastCommand = 90;

    virtual ~UserDirectoryArea() = default;

    virtual bool IsCommandEnabled(int code) = 0;
    virtual QStringList GetSelectedUserNames() const = 0;
    virtual bool IsSingleSelection() const = 0;
    virtual void OnSignKey() = 0;
    virtual void FingerprintSelected() = 0;

    // The session start's listing of the filter (refresh: fill the list
    // when the area is shown).
    virtual void SetFilter(std::int32_t filter, bool refresh) = 0;
    virtual void RefreshList() = 0;
    // The session ended: the list emptied, the area inactive and stopped.
    virtual void Stop() = 0;
    virtual void UpdateStatusText() = 0;
    // A user's activity as the office reported it: the time of the activity
    // (a login's time when the user came) and of the last logout.
    virtual void UpdateUserPresence(const QString& user_name, const QString& status,
                                    std::int64_t activity_time, std::int64_t logout_time) = 0;
    virtual void UpdateUserOnlineState(const QString& user_name, const QString& status, bool online,
                                       std::int64_t activity_time, std::int64_t logout_time) = 0;

    // --- the shown area ---
    // The users area became, or stopped being, the one the list pane shows.
    virtual void SetActive(bool /*active*/) {}
};

} // namespace vc::shell
