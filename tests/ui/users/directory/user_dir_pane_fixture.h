#pragma once
// The users pane over a recording host, built and initialised as the list
// host does it, at a fixed size.
#include "ui/shell/area_panes/area_pane_fixture.h"
#include "ui/users/directory/user_dir_list_view.h"
#include "ui/users/directory/user_dir_pane_host.h"
#include "ui/users/directory/user_dir_view.h"

#include <QAction>
#include <QMenu>

#include <string>
#include <vector>

namespace vc::test {

class RecordingUserDirPaneHost : public vc::users::UserDirPaneHost
{
public:
    void OnDoubleClick() override { calls.emplace_back("double click"); }
    void UpdateStatusText() override { ++status_updates; }
    void FocusFilterTree() override { calls.emplace_back("focus tree"); }
    void SetRowMenuDefault(QMenu& menu) override { MarkDefaultCommand(menu, default_command); }

    std::uint32_t default_command = 61214;
    std::vector<std::string> calls;
    int status_updates = 0;
};

// A logged-in user of section "Sales" with a fully trusted valid key.
inline vc::users::UserRowData SampleUser(const QString& name)
{
    vc::users::UserRowData row;
    row.user_name = name;
    row.full_name = name + QStringLiteral(" Example");
    row.status = QStringLiteral("Online");
    row.logged_in = true;
    row.last_activity = 1700000500;
    row.last_login = 1700000000;
    row.last_logout = 1690000000;
    row.valid_key = true;
    row.trust_level = 3;
    row.description = QStringLiteral("Accounts");
    row.email = name + QStringLiteral("@example.org");
    row.phone = QStringLiteral("555 0100");
    row.section_path = {QStringLiteral("Sales")};
    return row;
}

struct UserDirPaneFixture : AreaPaneFixture<vc::users::CUserDirView, RecordingUserDirPaneHost>
{
    UserDirPaneFixture() : AreaPaneFixture(600) {}

    std::string Cell(const QString& name, int column)
    {
        return Ctrl().GetItemText(List().FindUserRow(name), column);
    }
    // The refill as the controller runs it: rows by name, then each written.
    void Fill(const std::vector<vc::users::UserRowData>& rows)
    {
        QStringList names;
        for (const vc::users::UserRowData& row : rows)
            names.push_back(row.user_name);
        List().ClearUserRows();
        List().InitUserRows(names);
        for (const vc::users::UserRowData& row : rows)
            List().SetUserRow(row);
        pane.Redisplay();
    }
    // The user names in row order.
    std::vector<std::string> Order()
    {
        std::vector<std::string> names;
        for (int row = 0; row < Ctrl().GetRowCount(); ++row)
            names.push_back(Ctrl().GetItemText(row, vc::users::CUserDirListView::kColUsername));
        return names;
    }
};

} // namespace vc::test
