#pragma once
// The users tree the account-recovery windows choose from, and the "Show
// flat list" box below it: the tree lists the window's own candidates under
// the office name, without the permission column, as control 1042; the box
// is control 1394.
#include <QRect>

class CUsersTreeCtrl;
class QCheckBox;
class QWidget;
class vellumcrest_user_info;

namespace vc::security {

class SecuritySession;

// Whether the users carry check marks (choosing several) or not (choosing one).
enum class RecoveryTreeMarks { kCheckMarks, kNone };

// The candidates outlive the tree; the window deletes the tree before them,
// since its items point into them. Initialize it when the window opens.
CUsersTreeCtrl* AddRecoveryUsersTree(QWidget& window, vellumcrest_user_info& candidates,
                                     SecuritySession& session, RecoveryTreeMarks marks, const QRect& place);

QCheckBox* AddRecoveryFlatListBox(QWidget& window, const QRect& place);

} // namespace vc::security
