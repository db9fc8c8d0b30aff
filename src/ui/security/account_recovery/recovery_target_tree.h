#pragma once
// The target-user list that the account-recovery wizards' first pages share:
// the prompt above, the users tree without permission column or check
// marks, and "Show flat list" below, which flips the tree and then calls
// on_flipped. The tree shows the candidates, which must outlive it.
#include <QString>

#include <functional>

class CUsersTreeCtrl;
class QCheckBox;
class QWidget;
class vellumcrest_user_info;

namespace vc::security {

class SecuritySession;

struct RecoveryTargetTree
{
    CUsersTreeCtrl* tree = nullptr;
    QCheckBox* flat_list = nullptr;
};

RecoveryTargetTree MakeRecoveryTargetTree(QWidget& page, const QString& prompt,
                                          vellumcrest_user_info& candidates, SecuritySession& session,
                                          std::function<void()> on_flipped);

} // namespace vc::security
