/*
 * Builds the controls with which a security window chooses users and ties its two buttons to the
 * tree. The buttons act on whatever is current at the click, not when they were connected.
 */
#include "ui/security/users_tree_choice.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/treelist/sec_tree_defs.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/security/security_session.h"

#include <QCheckBox>
#include <QPushButton>

namespace vc::security {

namespace {

constexpr int kIdChoiceUsersTree = 1042;
constexpr int kIdChoiceFlatList = 1394;
constexpr std::uint32_t kChoiceUsersTreeStyle =
    WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

} // namespace

CUsersTreeCtrl* AddChoiceUsersTree(QWidget& window, vellumcrest_user_info& candidates,
                                   SecuritySession& session, ChoiceMarks marks, const QRect& place)
{
    auto* tree = new CUsersTreeCtrl(&candidates, session.GetOfficeName(), session.GetUsersTreeServices());
    tree->SetNoPermissionColumn(true);
    // Both settings are made before Create, so the control is created with them.
    tree->SetNoStateImages(marks == ChoiceMarks::kNone);
    tree->Create(kChoiceUsersTreeStyle, place, &window, kIdChoiceUsersTree);
    // The object name repeats the control number, so findChild can reach the control by it.
    tree->setObjectName(QString::number(kIdChoiceUsersTree));
    return tree;
}

QCheckBox* AddFlatListBox(QWidget& window, const QRect& place)
{
    auto* box = new QCheckBox(QStringLiteral("Show flat list"), &window);
    SetControlId(box, kIdChoiceFlatList);
    box->setObjectName(QString::number(kIdChoiceFlatList));
    box->setGeometry(place);
    return box;
}

void ConnectUserButtons(QWidget& window, CUsersTreeCtrl& tree, QPushButton& details, QPushButton& fingerprint)
{
    // The window as context ends the connection when it is destroyed. The tree is captured by
    // reference and must exist for as long as a click can arrive.
    QObject::connect(&details, &QPushButton::clicked, &window, [&tree] {
        if (tree.IsUserItem(tree.GetCurrentItem()))
            tree.DoUserDetailsDialog(tree.GetCurrentItem());
    });
    QObject::connect(&fingerprint, &QPushButton::clicked, &window, [&tree] { tree.FingerprintSelected(); });
}

} // namespace vc::security
