/*
 * Sets up a key signing window from the outside: its icon, prompt, size, resize anchors and button
 * clicks. The functions keep no state and work on the window and controls they are handed.
 * FitAroundControls reads the children's geometry, so it has to run after AddPrompt and after the
 * other controls are placed.
 */
#include "ui/security/key_signing/key_signing_window.h"

#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/resize/resize.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/components/users_tree/users_tree_icons.h"
#include "ui/security/key_signing/key_signing_ids.h"
#include "ui/security/security_session.h"
#include "ui/security/users_tree_choice.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace vc::security {

void SetKeySigningIcon(QWidget& window)
{
    // Resource 136 is the two-key picture of the users' key states.
    const ListImageList icons = MakeUsersTreeIcons();
    window.setWindowIcon(QIcon(icons.images.at(users_tree::kIconTwoKeys)));
    window.setProperty("iconResource", kKeySigningIconResource);
}

QLabel* AddPrompt(QWidget& window, const QString& text, const QRect& designed)
{
    auto* prompt = new QLabel(text, &window);
    prompt->setWordWrap(true);
    prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Measured in the font it will show in.
    prompt->ensurePolished();
    const int needed = prompt->heightForWidth(designed.width());
    // A designed height of 40 with text that needs 52 gives 52; text that needs 26 keeps 40.
    prompt->setGeometry(designed.left(), designed.top(), designed.width(),
                        std::max(designed.height(), needed));
    return prompt;
}

void FitAroundControls(QWidget& window, const QSize& designed, int margin)
{
    QSize size = designed;
    // Direct children only, because a deeper widget's geometry is relative to its own parent, not
    // to the window.
    for (const QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        const QRect place = child->geometry();
        // Left 300, width 75 and margin 7 ask for 382, so a designed width of 370 grows and one of
        // 400 stays.
        size = size.expandedTo(
            QSize(place.left() + place.width() + margin, place.top() + place.height() + margin));
    }
    window.resize(size);
}

void AnchorKeySigningControls(CResize& resize, QWidget& prompt, QWidget& tree, QWidget& flat_list,
                              std::initializer_list<int> button_ids)
{
    // The four numbers are the shares of the window's growth taken by the left, top, right and
    // bottom edges: 50 more in height moves the box down 50 and stretches the tree by 50.
    resize.AddControl(&prompt, {0, 0, 1, 0});
    resize.AddControl(&tree, {0, 0, 1, 1});
    resize.AddControl(&flat_list, {0, 1, 0, 1});
    for (const int id : button_ids)
        resize.AddControl(id, {1, 1, 1, 1});
}

void ConnectTreeButtons(QWidget& window, SecuritySession& session, CUsersTreeCtrl& tree, QPushButton& help,
                        QPushButton& details, QPushButton& fingerprint)
{
    // The window is the connection's context, so the captured reference to it is not used after
    // its destruction; the session must outlive the window.
    QObject::connect(&help, &QPushButton::clicked, &window, [&window, &session] {
        OpenHelpTopic(&window, ProgramUsersGuide(), HelpTopic::Connecting, &session.GetPrompter());
    });
    ConnectUserButtons(window, tree, details, fingerprint);
}

} // namespace vc::security
