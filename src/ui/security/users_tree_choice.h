#pragma once
// The users tree the security windows choose users from (key signing,
// account recovery), and the "Show flat list" box below it: the tree lists
// the window's own candidates under the office name, without the permission
// column, as control 1042; the box is control 1394.
#include <QRect>

class CUsersTreeCtrl;
class QCheckBox;
class QPushButton;
class QWidget;
class vellumcrest_user_info;

namespace vc::security {

class SecuritySession;

// Whether the users carry check marks (choosing several) or not (choosing one).
enum class ChoiceMarks { kCheckMarks, kNone };

// The candidates outlive the tree; a window whose candidates go with it
// deletes the tree first, since its items point into them. Initialize the
// tree when the window opens.
CUsersTreeCtrl* AddChoiceUsersTree(QWidget& window, vellumcrest_user_info& candidates,
                                   SecuritySession& session, ChoiceMarks marks, const QRect& place);

QCheckBox* AddFlatListBox(QWidget& window, const QRect& place);

// Details and Fingerprint act on the tree's current user (Details only on a
// user item).
void ConnectUserButtons(QWidget& window, CUsersTreeCtrl& tree, QPushButton& details,
                        QPushButton& fingerprint);

} // namespace vc::security
