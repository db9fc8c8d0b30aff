#pragma once
// The pieces both users dialogs of key signing are built from: the window
// icon, the explanation above the tree and the anchors that keep the button
// column at the right edge (the tree and its "Show flat list" box come from
// users_tree_choice.h).
#include <QRect>
#include <QSize>

#include <cstdint>
#include <initializer_list>

class CResize;
class CUsersTreeCtrl;
class QLabel;
class QPushButton;
class QString;
class QWidget;

namespace vc::security {

class SecuritySession;

// The key signing icon (resource 136) as the window's icon.
void SetKeySigningIcon(QWidget& window);

// The explanation above the tree, wrapped from its top: never shorter than
// its text needs at the designed width, so that no line is cut off however
// the fonts come out. The controls below it move down by what it grew.
QLabel* AddPrompt(QWidget& window, const QString& text, const QRect& designed);

// The window at least as large as its controls need: the designed size,
// grown to the children's extent and the margin beyond it.
void FitAroundControls(QWidget& window, const QSize& designed, int margin);

// The tree takes the width between the left edge and the button column and
// the height above the "Show flat list" box, the explanation the same width;
// the box keeps to the bottom and the buttons follow the bottom-right corner,
// so that widening never slides the tree under them.
void AnchorKeySigningControls(CResize& resize, QWidget& prompt, QWidget& tree, QWidget& flat_list,
                              std::initializer_list<int> button_ids);

// Help opens the connecting topic; Details and Fingerprint act on the tree's
// current user (Details only on a user item).
void ConnectTreeButtons(QWidget& window, SecuritySession& session, CUsersTreeCtrl& tree, QPushButton& help,
                        QPushButton& details, QPushButton& fingerprint);

} // namespace vc::security
