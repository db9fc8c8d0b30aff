/*
 * Shows one row per user and keeps the rows addressable by name. A name gets a number when first
 * entered, held in name_ids_ and used as the row's id, so a user's row can be found wherever
 * sorting has put it. InitUserRows sets up the rows, SetUserRow fills them, and the two update
 * methods touch only the cells that a login, logout or presence change affects. Rows and map must
 * be emptied together, because the numbering then starts again at 1.
 */
#include "ui/users/directory/user_dir_list_view.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/list/list_display.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/users/directory/user_dir_menu.h"
#include "ui/users/directory/user_dir_pane_host.h"

#include <QItemSelectionModel>

#include <array>
#include <ctime>
#include <utility>
#include <vector>

namespace vc::users {

namespace {

// The entries must stand in the order of the kCol constants, which address the cells below. A
// missing entry would still compile and leave an empty column at the end.
constexpr std::array<shell::AreaListColumn, CUserDirListView::kColumnCount> kUserColumns = {{
    {"Username", ColumnText, 38, 100, true, false},
    {"Full Name", ColumnText, -1, 120, true, false},
    {"Trust Level", ColumnText, 31, 115, true, false},
    {"Status", ColumnText, -1, 80, true, false},
    // Activity comes often and alone: the list keeps its order meanwhile.
    {"Last Activity", ColumnTimeIfToday, -1, 140, false, false},
    {"Last Login", ColumnTimeIfToday, -1, 140, true, false},
    {"Last Logout", ColumnTimeIfToday, -1, 140, true, false},
    {"Description", ColumnText, -1, 150, true, false},
    {"Email Address", ColumnText, -1, 150, true, false},
    {"Phone Number", ColumnText, -1, 120, true, false},
    {"Workgroup", ColumnText, -1, 80, true, false},
    {"Security Officer", ColumnText, -1, 80, true, false},
}};

shell::AreaListTraits UserListTraits()
{
    shell::AreaListTraits traits;
    traits.columns = kUserColumns;
    traits.sort_column = CUserDirListView::kColUsername;
    traits.ascending = true;
    // User names are unique in the list, so rows that are equal in the sorted column still get a
    // definite order.
    traits.tie_break_column = CUserDirListView::kColUsername;
    traits.layout_section = "UserDir Type Settings";
    traits.layout_entry = "User List";
    traits.class_name = "CUserDirListView";
    traits.menu = {kUserMenu, &UserMenuItems, kUserMenuToolbar};
    return traits;
}

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// A user record's text from the office, as a cell shows it.
std::string Shown(const QString& text)
{
    return ShownOutsideText(text).toStdString();
}

} // namespace

CUserDirListView::CUserDirListView(QWidget* parent) : CAreaListView(UserListTraits(), 0, parent) {}

CUserDirListView::~CUserDirListView() = default;

void CUserDirListView::SetHost(UserDirPaneHost* host)
{
    // The host is kept here as well as in the base class, for the double click and the status
    // line.
    host_ = host;
    SetAreaHost(host);
}

std::int32_t CUserDirListView::GetStatusImage(bool logged_in, const QString& status)
{
    // Being logged out overrides the status text. The texts are compared exactly, so "busy" in
    // lower case gets the picture for other statuses, not the busy one.
    if (!logged_in)
        return kImageLoggedOut;
    if (status == QLatin1String("Online"))
        return kImageOnline;
    if (status == QLatin1String("Be Right Back") || status == QLatin1String("Away") ||
        status == QLatin1String("Out To Lunch"))
        return kImageAway;
    if (status == QLatin1String("Logging In") || status == QLatin1String("Busy") ||
        status == QLatin1String("On The Phone"))
        return kImageBusy;
    return kImageOtherStatus;
}

std::int32_t CUserDirListView::GetTrustImage(bool valid_key, std::int32_t trust_level)
{
    // A missing valid key outweighs the level: a user at level 3 without one gets the no-key
    // picture, not the fully trusted one.
    if (!valid_key)
        return kImageNoKey;
    switch (trust_level) {
    case 3:
        return kImageFullyTrusted;
    case 2:
        return kImageIndirectlyTrusted;
    case 1:
        return kImageUntrusted;
    default:
        // A valid key nobody vouched for yet: no picture rather than a
        // verdict.
        return kImageNone;
    }
}

// ---- rows ----

std::uint32_t CUserDirListView::EnterName(const std::string& name)
{
    // Entering a name again returns its first number: after a clear, "ann", "bob", "ann" give 1,
    // 2, 1.
    if (const std::uint32_t* id = name_ids_.PLookup(name))
        return *id;
    const std::uint32_t id = next_row_id_++;
    name_ids_.SetAt(name, id);
    return id;
}

std::uint32_t CUserDirListView::RowIdOf(const QString& user_name) const
{
    // Looks up without entering the name. 0 can stand for an unknown name because the numbering
    // starts at 1.
    const std::uint32_t* id = name_ids_.PLookup(Utf8(user_name));
    return id != nullptr ? *id : 0;
}

int CUserDirListView::FindUserRow(const QString& user_name) const
{
    const std::uint32_t id = RowIdOf(user_name);
    return id == 0 ? -1 : GetListCtrl().FindRow(id);
}

void CUserDirListView::ClearUserRows()
{
    EmptyList();
    name_ids_.RemoveAll();
    next_row_id_ = 1;
}

void CUserDirListView::InitUserRows(const QStringList& names)
{
    // The names should differ, since a repeated one would put the same id into the list twice.
    Ids ids;
    ids.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names)
        ids.push_back(EnterName(Utf8(name)));
    SetRowIDs(ids);
}

void CUserDirListView::SetUserRow(const UserRowData& data)
{
    CVellumListCtrl& list = GetListCtrl();
    const std::uint32_t id = EnterName(Utf8(data.user_name));
    int row = list.FindRow(id);
    // InitUserRows normally made the row already; a name it was not given gets a new row with its
    // id attached, so later updates find it.
    if (row == -1) {
        row = list.AddRow();
        list.SetRowUserData(row, id);
    }
    // The name is stored unaltered, unlike the office's other texts, because GetSelectedUserNames
    // reads this cell back and the engine is then asked for the user by that name.
    list.SetText(row, kColUsername, Utf8(data.user_name));
    list.SetImage(row, kColUsername, GetStatusImage(data.logged_in, data.status));
    list.SetText(row, kColFullName, Shown(data.full_name));
    list.SetText(row, kColTrustLevel, vellumcrest_user::get_trust_level_name(data.trust_level));
    list.SetImage(row, kColTrustLevel, GetTrustImage(data.valid_key, data.trust_level));
    // A logged-out user has a blank status and an activity date of 0; the tool tip relies on both,
    // showing "Offline" and leaving the date out.
    list.SetText(row, kColStatus, data.logged_in ? Shown(data.status) : std::string());
    list.SetDate(row, kColLastActivity, data.logged_in ? data.last_activity : 0);
    list.SetDate(row, kColLastLogin, data.last_login);
    list.SetDate(row, kColLastLogout, data.last_logout);
    list.SetText(row, kColDescription, Shown(data.description));
    list.SetText(row, kColEmail, Shown(data.email));
    list.SetText(row, kColPhone, Shown(data.phone));
    // A path of "Sales" and "North" is shown as Sales\North.
    list.SetText(row, kColWorkgroup, Shown(data.section_path.join(QLatin1Char('\\'))));
    list.SetText(row, kColSecurityOfficer, data.security_officer ? "Yes" : "No");
}

void CUserDirListView::UpdateUserOnlineState(const QString& user_name, bool logged_in, const QString& status,
                                             std::int64_t time)
{
    const int row = FindUserRow(user_name);
    if (row == -1)
        return;
    CVellumListCtrl& list = GetListCtrl();
    // A login at time 1000 sets last activity and last login to 1000. A logout at 1500 then sets
    // last activity to 0 and last logout to 1500, and last login stays 1000.
    list.SetImage(row, kColUsername, GetStatusImage(logged_in, status));
    list.SetText(row, kColStatus, logged_in ? Shown(status) : std::string());
    list.SetDate(row, kColLastActivity, logged_in ? time : 0);
    list.SetDate(row, logged_in ? kColLastLogin : kColLastLogout, time);
}

void CUserDirListView::UpdateUserPresence(const QString& user_name, const QString& status, std::int64_t time)
{
    const int row = FindUserRow(user_name);
    if (row == -1)
        return;
    CVellumListCtrl& list = GetListCtrl();
    // A presence change counts as coming from a logged-in user, so the picture follows the status
    // alone, and the login and logout dates stay.
    list.SetImage(row, kColUsername, GetStatusImage(true, status));
    list.SetText(row, kColStatus, Shown(status));
    list.SetDate(row, kColLastActivity, time);
}

QStringList CUserDirListView::GetSelectedUserNames() const
{
    const CVellumListCtrl& list = GetListCtrl();
    // Read from the selection's ranges: the view's own list of selected
    // rows tests each row against every range.
    const std::vector<int> rows = list.GetSelectedRows();
    QStringList names;
    names.reserve(static_cast<qsizetype>(rows.size()));
    for (const int row : rows)
        names.push_back(QString::fromStdString(list.GetItemText(row, kColUsername)));
    return names;
}

// ---- tool tip ----

void CUserDirListView::GetToolTipText(int row, int /*column*/, QString& text)
{
    // Cleared first, so a row outside the list yields no tip.
    text.clear();
    const CVellumListCtrl& list = GetListCtrl();
    if (row < 0 || row >= list.GetRowCount())
        return;
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    QString lines;
    const auto add = [this, &lines](int column, const QString& value) {
        lines += ColumnTitle(column) + QStringLiteral(": ") + value + QLatin1Char('\n');
    };
    const auto cell = [&list, row](int column) {
        return QString::fromStdString(list.GetItemText(row, column));
    };
    const auto or_none = [](const QString& value) {
        return value.isEmpty() ? QStringLiteral("(none)") : value;
    };
    add(kColUsername, cell(kColUsername));
    add(kColFullName, cell(kColFullName));
    add(kColTrustLevel, cell(kColTrustLevel));
    const QString status = cell(kColStatus);
    add(kColStatus, status.isEmpty() ? QStringLiteral("Offline") : status);
    // Dates of 0 are left out altogether, whereas the empty texts further down are shown as
    // "(none)".
    for (const int column : {kColLastActivity, kColLastLogin, kColLastLogout}) {
        const std::int64_t time = list.GetItemDate(row, column);
        if (time != 0)
            add(column, QString::fromStdString(ListValueText(ColumnTimeIfToday, time, now)));
    }
    for (const int column : {kColDescription, kColEmail, kColPhone, kColWorkgroup})
        add(column, or_none(cell(column)));
    add(kColSecurityOfficer, cell(kColSecurityOfficer));
    // Each added line ends in a line break; this cuts the last one, with any other white space at
    // the end.
    qsizetype end = lines.size();
    while (end > 0 && lines.at(end - 1).isSpace())
        --end;
    lines.truncate(end);
    text = lines;
}

// ---- filter state ----

std::unique_ptr<shell::FilterStateData> CUserDirListView::GetFilterStateData() const
{
    auto state = std::make_unique<UserDirFilterStateData>();
    // filter_id is not set here, yet SetFilterStateData requires the users filter in it, so it
    // must be filled in before the state is handed back.
    state->top_index = TopIndex();
    state->selected_user_names = GetSelectedUserNames();
    return state;
}

void CUserDirListView::SetFilterStateData(const shell::FilterStateData& state)
{
    const auto* own = dynamic_cast<const UserDirFilterStateData*>(&state);
    if (own == nullptr || !IsUserDirFilter(state.filter_id))
        VC_FATAL_TEXT("CUserDirListView::SetFilterStateData", "mismatched filter and filter state");
    ScrollBackTo(own->top_index);
    CVellumListCtrl& list = GetListCtrl();
    std::vector<int> rows;
    // Names are resolved against the present rows, so users who have left the list since are
    // dropped silently.
    for (const QString& name : own->selected_user_names) {
        if (const int row = FindUserRow(name); row != -1)
            rows.push_back(row);
    }
    if (rows.empty())
        return;
    // The first user found is the current row; the users join the
    // selection in one change (a change for each would have the host count
    // the selection again each time).
    QItemSelectionModel* selection = list.selectionModel();
    // The current row is set without selecting it, and rows.front() is read before the next
    // statement moves the vector away. Select adds to the selection and does not clear what is
    // already selected.
    selection->setCurrentIndex(list.model()->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
    selection->select(WholeRowRuns(std::move(rows)), QItemSelectionModel::Select);
}

// ---- gestures ----

void CUserDirListView::OnRowDoubleClick(const QModelIndex& /*index*/)
{
    host_->OnDoubleClick();
}

void CUserDirListView::OnSelectionChanged()
{
    if (host_ != nullptr)
        host_->UpdateStatusText();
}

} // namespace vc::users
