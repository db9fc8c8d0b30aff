#pragma once
// The two people's real programs against the office program, as the
// documents milestone runs them, now in the Users area: the documents
// fixture brings the office, the private home and the first logins; this
// one reads the users pane's rows and keeps its pictures as
// program-users-<step>-<user>.png.
#include "end_to_end/program_documents/program_documents_fixture.h"
#include "ui/users/directory/user_dir_list_view.h"
#include "ui/users/directory/user_dir_view.h"

#include <string>

namespace vc::app::program_users_test {

using program_documents_test::ProgramDocuments;
using test::kProgramWait;
using Person = test::ProgramPerson;
using users::CUserDirListView;

class ProgramUsers : public ProgramDocuments
{
protected:
    static void UsersPicture(const Person& person, const QString& step)
    {
        const QString path =
            PictureFolder() +
            QStringLiteral("/program-users-%1-%2.png").arg(step, QString::fromStdString(person.user));
        EXPECT_TRUE(person.window().grab().save(path)) << path.toStdString();
    }

    static CUserDirListView& UserList(const Person& person)
    {
        return person.wiring().Panes().UsersPane()->ListView();
    }

    // The person clicks "Users" in the filter tree.
    static void ShowUsers(const Person& person) { person.wiring().Central().SetFilter(users::kUsersFilter); }

    // The user's cell text in the person's list ("(no row)" when none).
    static std::string Cell(const Person& person, const std::string& user, int column)
    {
        const CUserDirListView& list = UserList(person);
        const int row = list.FindUserRow(QString::fromStdString(user));
        return row < 0 ? "(no row)" : list.GetListCtrl().GetItemText(row, column);
    }
    static std::int32_t Presence(const Person& person, const std::string& user)
    {
        const CUserDirListView& list = UserList(person);
        const int row = list.FindUserRow(QString::fromStdString(user));
        return row < 0 ? -2 : list.GetListCtrl().GetItemImage(row, CUserDirListView::kColUsername);
    }
    static std::int64_t Time(const Person& person, const std::string& user, int column)
    {
        const CUserDirListView& list = UserList(person);
        const int row = list.FindUserRow(QString::fromStdString(user));
        return row < 0 ? -1 : list.GetListCtrl().GetItemDate(row, column);
    }
};

} // namespace vc::app::program_users_test
