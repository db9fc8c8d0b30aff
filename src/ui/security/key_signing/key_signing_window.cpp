#include "ui/security/key_signing/key_signing_window.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/components/users_tree/users_tree_icons.h"
#include "ui/security/key_signing/key_signing_ids.h"
#include "ui/security/security_session.h"

#include <QCheckBox>
#include <QIcon>

namespace vc::security {

namespace {

constexpr std::uint32_t kKeySigningTreeStyle =
    WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

} // namespace

void SetKeySigningIcon(QWidget& window)
{
    // Resource 136 is the two-key picture of the users' key states.
    const ListImageList icons = MakeUsersTreeIcons();
    window.setWindowIcon(QIcon(icons.images.at(users_tree::kIconTwoKeys)));
    window.setProperty("iconResource", kKeySigningIconResource);
}

CUsersTreeCtrl* AddKeySigningTree(QWidget& window, vellumcrest_user_info& users, SecuritySession& session,
                                  const QRect& place)
{
    auto* tree = new CUsersTreeCtrl(&users, session.GetOfficeName(), session.GetUsersTreeServices());
    tree->SetNoPermissionColumn(true);
    tree->SetNoStateImages(true);
    tree->Create(kKeySigningTreeStyle, place, &window, kIdKeySigningTree);
    tree->setObjectName(QString::number(kIdKeySigningTree));
    return tree;
}

QCheckBox* AddFlatListBox(QWidget& window, const QRect& place)
{
    auto* box = new QCheckBox(QStringLiteral("Show flat list"), &window);
    SetControlId(box, kIdKeySigningFlatList);
    box->setObjectName(QString::number(kIdKeySigningFlatList));
    box->setGeometry(place);
    return box;
}

} // namespace vc::security
