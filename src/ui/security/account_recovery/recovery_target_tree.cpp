/*
 * Builds the prompt, users tree and flat-list box on a page and hands back pointers to the two
 * controls the caller goes on using. The tree comes back created but not filled: Initialize and
 * FillTree are left to the caller. Toggling the box later flips the tree and, when that succeeds,
 * runs the caller's callback.
 */
#include "ui/security/account_recovery/recovery_target_tree.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/account_recovery/account_recovery_ids.h"
#include "ui/security/key_signing/key_signing_flow.h"
#include "ui/security/security_session.h"

#include <QCheckBox>
#include <QLabel>

namespace vc::security {

namespace {

// TVS_SHOWSELALWAYS keeps the chosen user visible when the focus moves from the tree to another
// control.
constexpr std::uint32_t kRecoveryTargetTreeStyle =
    WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

} // namespace

RecoveryTargetTree MakeRecoveryTargetTree(QWidget& page, const QString& prompt,
                                          vellumcrest_user_info& candidates, SecuritySession& session,
                                          std::function<void()> on_flipped)
{
    auto* text = new QLabel(prompt, &page);
    text->setWordWrap(true);
    text->setGeometry(7, 7, 330, 36);
    RecoveryTargetTree made;
    made.tree = new CUsersTreeCtrl(&candidates, session.GetOfficeName(), session.GetUsersTreeServices());
    made.tree->SetNoPermissionColumn(true);
    made.tree->SetNoStateImages(true);
    made.tree->Create(kRecoveryTargetTreeStyle, QRect(7, 48, 330, 180), &page, kIdRecoveryTree);
    made.tree->setObjectName(QString::number(kIdRecoveryTree));
    made.flat_list = new QCheckBox(QStringLiteral("Show flat list"), &page);
    SetControlId(made.flat_list, kIdRecoveryFlatList);
    made.flat_list->setObjectName(QString::number(kIdRecoveryFlatList));
    made.flat_list->setGeometry(7, 232, 330, 20);
    // The two pointers are captured by value, since the local struct ends with this call, so both
    // must be set before connecting. The session is captured by reference and must outlive the
    // page. With the page as context, Qt drops the connection when the page is destroyed.
    QObject::connect(made.flat_list, &QCheckBox::toggled, &page,
                     [made, &session, on_flipped = std::move(on_flipped)] {
                         if (FlipUsersTree(*made.tree, made.flat_list->isChecked(), session))
                             on_flipped();
                     });
    return made;
}

} // namespace vc::security
