#pragma once
// The user list (an area list view): one row per enabled user of the
// office, written by the users controller and handed back to it for the
// double click and every change of the selection. The list decides nothing
// about users.
//
// Rows carry no user: each holds the user name in its Username cell and a
// row id as its data, which the list gives every user name it meets (from 1,
// kept in a name-to-id map) until the map is cleared at a refill or the
// session's end. Single-row updates find their row through the same map; an
// update for a user without a row changes nothing.
//
// Pictures: presence on the Username cell (logged out 37; "Online" 36; "Be
// Right Back", "Away", "Out To Lunch" 51; "Logging In", "Busy", "On The
// Phone" 52; any other text 53, compared exactly), trust on the Trust Level
// cell (no valid key 35; levels 3, 2, 1 give 32, 33, 34; level 0 none).
//
// Columns: twelve, sorted on the Username ascending; a change of Last
// Activity alone never re-sorts. The layout is "UserDir Type Settings" /
// "User List". Tab goes to the filter tree; the menu key without a
// selection goes on to the default handling.
//
// A filter state of another filter is our own misuse (fatal "mismatched
// filter and filter state").
#include "engine/foundation/containers/vellumcrest_rehash_map.h"
#include "ui/shell/area_panes/area_list_view.h"
#include "ui/users/directory/user_dir_filter_state_data.h"
#include "ui/users/directory/user_row_data.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>

namespace vc::users {

class UserDirPaneHost;

class CUserDirListView : public shell::CAreaListView
{
    Q_OBJECT

public:
    enum Column : int {
        kColUsername = 0,
        kColFullName = 1,
        kColTrustLevel = 2,
        kColStatus = 3,
        kColLastActivity = 4,
        kColLastLogin = 5,
        kColLastLogout = 6,
        kColDescription = 7,
        kColEmail = 8,
        kColPhone = 9,
        kColWorkgroup = 10,
        kColSecurityOfficer = 11,
        kColumnCount = 12,
    };
    // Indexes into the program's image strip.
    enum Image : std::int32_t {
        kImageNone = -1,
        kImageFullyTrusted = 32,
        kImageIndirectlyTrusted = 33,
        kImageUntrusted = 34,
        kImageNoKey = 35,
        kImageOnline = 36,
        kImageLoggedOut = 37,
        kImageAway = 51,
        kImageBusy = 52,
        kImageOtherStatus = 53,
    };

    explicit CUserDirListView(QWidget* parent = nullptr);
    ~CUserDirListView() override;

    void SetHost(UserDirPaneHost* host);

    static std::int32_t GetStatusImage(bool logged_in, const QString& status);
    static std::int32_t GetTrustImage(bool valid_key, std::int32_t trust_level);

    // --- rows ---
    // Empties the list and the name-to-id map; ids start again from 1.
    void ClearUserRows();
    // One empty row per name, each with its name's row id.
    void InitUserRows(const QStringList& names);
    // Writes every cell of the user's row, made when absent. The caller ends
    // the batch with the list's Redisplay.
    void SetUserRow(const UserRowData& row);
    // A user logged in or out: the time is the login or the logout time.
    void UpdateUserOnlineState(const QString& user_name, bool logged_in, const QString& status,
                               std::int64_t time);
    // A logged-in user's presence changed at the time.
    void UpdateUserPresence(const QString& user_name, const QString& status, std::int64_t time);
    // -1 when the user has no row.
    int FindUserRow(const QString& user_name) const;
    // The Username cells of the selected rows, in list order.
    QStringList GetSelectedUserNames() const;
    // The row id the user name has (0: none yet).
    std::uint32_t RowIdOf(const QString& user_name) const;

    void GetToolTipText(int row, int column, QString& text) override;
    std::unique_ptr<shell::FilterStateData> GetFilterStateData() const override;
    void SetFilterStateData(const shell::FilterStateData& state) override;

protected:
    void OnRowDoubleClick(const QModelIndex& index) override;
    void OnSelectionChanged() override;

private:
    // The name's row id, entered with the next id when new.
    std::uint32_t EnterName(const std::string& name);

    UserDirPaneHost* host_ = nullptr;
    CRehashMap<std::string, const std::string&, std::uint32_t, std::uint32_t> name_ids_{17, 10};
    std::uint32_t next_row_id_ = 1;
};

} // namespace vc::users
