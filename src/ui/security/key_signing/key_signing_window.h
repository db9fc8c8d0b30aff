#pragma once
// The pieces both users dialogs of key signing are built from: the window
// icon, the users tree in its plain mode, and the "Show flat list" box.
#include <QRect>

#include <cstdint>

class CUsersTreeCtrl;
class QCheckBox;
class QString;
class QWidget;
class vellumcrest_user_info;

namespace vc::security {

class SecuritySession;

// The key signing icon (resource 136) as the window's icon.
void SetKeySigningIcon(QWidget& window);

// A users tree over the snapshot, labelled with the office name, without the
// permission column and the check-state images; Initialize it in plain mode
// when the dialog opens.
CUsersTreeCtrl* AddKeySigningTree(QWidget& window, vellumcrest_user_info& users, SecuritySession& session,
                                  const QRect& place);

// The "Show flat list" box (1394).
QCheckBox* AddFlatListBox(QWidget& window, const QRect& place);

} // namespace vc::security
