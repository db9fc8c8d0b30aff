/*
 * Creates the two controls separately, so that a window can place them itself and choose whether
 * users carry check marks. Neither function connects them: the window fills the tree and handles
 * the box's toggled signal.
 */
#include "ui/security/account_recovery/recovery_users_tree.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/account_recovery/account_recovery_ids.h"
#include "ui/security/security_session.h"

#include <QCheckBox>

namespace vc::security {

namespace {

constexpr std::uint32_t kRecoveryUsersTreeStyle =
    WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

} // namespace

CUsersTreeCtrl* AddRecoveryUsersTree(QWidget& window, vellumcrest_user_info& candidates,
                                     SecuritySession& session, RecoveryTreeMarks marks, const QRect& place)
{
    auto* tree = new CUsersTreeCtrl(&candidates, session.GetOfficeName(), session.GetUsersTreeServices());
    tree->SetNoPermissionColumn(true);
    // The setter is phrased negatively: kNone passes true and hides the marks, kCheckMarks passes
    // false and keeps them.
    tree->SetNoStateImages(marks == RecoveryTreeMarks::kNone);
    tree->Create(kRecoveryUsersTreeStyle, place, &window, kIdRecoveryTree);
    tree->setObjectName(QString::number(kIdRecoveryTree));
    return tree;
}

QCheckBox* AddRecoveryFlatListBox(QWidget& window, const QRect& place)
{
    // A new QCheckBox is unchecked, so the window starts with the flat list off.
    auto* box = new QCheckBox(QStringLiteral("Show flat list"), &window);
    SetControlId(box, kIdRecoveryFlatList);
    box->setObjectName(QString::number(kIdRecoveryFlatList));
    box->setGeometry(place);
    return box;
}

} // namespace vc::security
