/*
 * Gives the users pane its title and empties it through ClearUserRows, which also restarts the row
 * ids.
 */
#include "ui/users/directory/user_dir_view.h"

namespace vc::users {

CUserDirView::CUserDirView(QWidget* parent)
    : CAreaSoleListPane(QStringLiteral("Users"), "CUserDirView::Initialize", parent)
{}

CUserDirView::~CUserDirView() = default;

void CUserDirView::ClearList()
{
    ListView().ClearUserRows();
}

} // namespace vc::users
