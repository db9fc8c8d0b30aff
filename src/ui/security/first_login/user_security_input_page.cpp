/*
 * Keeps Next disabled on an input page until the user has opened and closed the page's advice. The
 * flag advice_read_ drives this: OnReadMe sets it, ActivateAdvice applies it on activation, and
 * eventFilter uses it to decide what Enter does. A derived page builds its row with MakeReadMeRow,
 * calls WatchKeys once its controls exist, and reacts through OnAdviceRead and HoldsEnter.
 */
#include "ui/security/first_login/user_security_input_page.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/components/warnings/warning_dlg_no_hide.h"
#include "ui/security/first_login/user_security_ids.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace vc::security {

CUserSecurityInputPage::CUserSecurityInputPage(int template_id, int image_id, const char* caption,
                                               int warning_kind, const COfficeOptions& policy,
                                               QWidget* parent)
    : CUserSecurityPage(template_id, image_id, caption, parent), warning_kind_(warning_kind), policy_(policy)
{
    SetNextEnabled(false);
}

// Sets pointer_ and read_me_, which OnReadMe and customEvent use, so the row must be built before
// the page is activated. The caller adds the returned layout to its own.
QHBoxLayout* CUserSecurityInputPage::MakeReadMeRow(const char* prompt)
{
    auto* row = new QHBoxLayout;
    auto* text = new QLabel(QString::fromLatin1(prompt), this);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    pointer_ = new QLabel(this);
    SetControlId(pointer_, kIdReadMePointer);
    pointer_->setPixmap(VellumcrestImageList(0).Image(kReadMePointerImage));
    row->addWidget(pointer_);
    read_me_ = new QPushButton(QString::fromLatin1(kReadMeButton), this);
    SetControlId(read_me_, kIdReadMe);
    // A push button in a dialog is otherwise auto-default and could take Enter for itself.
    read_me_->setAutoDefault(false);
    connect(read_me_, &QPushButton::clicked, this, [this] { OnReadMe(); });
    row->addWidget(read_me_);
    return row;
}

bool CUserSecurityInputPage::OnReadMe()
{
    CWarningDlgNoHide advice(warning_kind_, &policy_, this);
    // A killed advice dialog does not count as read: the flag, Next and the pointer stay as they
    // were.
    if (advice.DoModal() == kKilledResult)
        return false;
    // Noted before the flag is set, so OnAdviceRead gets true for the first reading and false for
    // later ones.
    const bool first = !advice_read_;
    advice_read_ = true;
    SetNextEnabled(true);
    pointer_->hide();
    OnAdviceRead(first);
    return true;
}

void CUserSecurityInputPage::ActivateAdvice()
{
    SetNextEnabled(advice_read_);
    // Posted rather than done here, so the focus moves in customEvent after the current activation
    // has run.
    if (!advice_read_)
        PostWindowMessage(this, kFocusReadMeMessage, 0, 0);
}

void CUserSecurityInputPage::WatchKeys()
{
    installEventFilter(this);
    // Covers only the children that exist at this moment, nested ones included; a control added
    // later is not watched.
    for (QWidget* control : findChildren<QWidget*>())
        control->installEventFilter(this);
}

bool CUserSecurityInputPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // While the advice is unread, Enter opens it and is swallowed, so it cannot reach a
            // field or button. Afterwards HoldsEnter decides whether the key goes any further.
            if (!advice_read_) {
                OnReadMe();
                return true;
            }
            if (HoldsEnter())
                return true;
        }
    }
    return CUserSecurityPage::eventFilter(watched, event);
}

void CUserSecurityInputPage::customEvent(QEvent* event)
{
    const WindowMessageEvent* message = AsWindowMessage(event);
    if (message != nullptr && message->number() == kFocusReadMeMessage) {
        read_me_->setFocus();
        return;
    }
    CUserSecurityPage::customEvent(event);
}

} // namespace vc::security
