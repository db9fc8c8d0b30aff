/*
 * Builds and maintains the strip of fields above a message's text, in a compose or a view form
 * chosen at construction. The constructor places one set of controls on fixed rows and tags each
 * with its id. Only the compose controls are kept in members; the view fields are found again by
 * id. After that a resize changes only horizontal extents, and the lock flag affects enabling in
 * the compose form alone.
 */
#include "ui/messages/window/msg_dlg_bar.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/edit_panels/kept_panel_style.h"
#include "ui/components/secure_input/no_key_log_edit.h"
#include "ui/messages/window/recipient_edit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace {

constexpr int kLeft = 4;
constexpr int kFieldLeft = 80;
constexpr int kRowHeight = 22;
constexpr int kRowStep = 26;
constexpr int kReceiptWidth = 150;

// Rows start 4 pixels down and are 26 apart: row 0 is at 4, row 1 at 30, row 2 at 56.
int RowTop(int row)
{
    return 4 + row * kRowStep;
}

// Returns the pointer it was given, with its own type, so a control can be made, tagged and placed
// in one expression. The parent passed to the control's constructor owns it.
template <class Control> Control* Placed(Control* control, int id, const QRect& rectangle)
{
    SetControlId(control, id);
    control->setObjectName(QString::number(id));
    control->setGeometry(rectangle);
    return control;
}

} // namespace

CMsgDlgBar::CMsgDlgBar(bool compose, QWidget* parent) : QWidget(parent), compose_(compose)
{
    if (compose_)
        BuildCompose();
    else
        BuildView();
    UpdateEnabled();
}

CMsgDlgBar::~CMsgDlgBar() = default;

void CMsgDlgBar::BuildCompose()
{
    to_button_ = Placed(new QPushButton(QStringLiteral("&To:"), this), kToButton,
                        QRect(kLeft, RowTop(0), kFieldLeft - kLeft - 6, kRowHeight));
    recipients_ =
        Placed(new CRecipientEdit(this), kRecipients, QRect(kFieldLeft, RowTop(0), 200, kRowHeight));
    Placed(new QLabel(QStringLiteral("Subject:"), this), kSubjectLabel,
           QRect(kLeft, RowTop(1), kFieldLeft - kLeft, kRowHeight));
    subject_ = Placed(new CNoKeyLogEdit(this), kSubject, QRect(kFieldLeft, RowTop(1), 200, kRowHeight));
    Placed(new QLabel(QStringLiteral("Trust Level:"), this), kTrustLabel,
           QRect(kLeft, RowTop(2), kFieldLeft - kLeft, kRowHeight));
    // The 16-pixel icon sits 3 pixels down to centre it in the 22-pixel row.
    trust_icon_ = Placed(new QLabel(this), kTrustIcon, QRect(kFieldLeft, RowTop(2) + 3, 16, 16));
    trust_text_ = Placed(new QLabel(QStringLiteral("Indirectly Trusted"), this), kTrustText,
                         QRect(kFieldLeft + 20, RowTop(2), 140, kRowHeight));
    receipt_ = Placed(new QCheckBox(QStringLiteral("Request read receipt"), this), kReceipt,
                      QRect(kFieldLeft + 170, RowTop(2), kReceiptWidth, kRowHeight));
}

void CMsgDlgBar::BuildView()
{
    const struct
    {
        int label_id;
        const char* label;
        int field_id;
    } rows[] = {
        {kViewToLabel, "To:", kViewTo},
        {kViewFromLabel, "From:", kViewFrom},
        {kViewDateLabel, "Date:", kViewDate},
        {kSubjectLabel, "Subject:", kViewSubject},
    };
    int row = 0;
    for (const auto& entry : rows) {
        Placed(new QLabel(QString::fromLatin1(entry.label), this), entry.label_id,
               QRect(kLeft, RowTop(row), kFieldLeft - kLeft, kRowHeight));
        auto* field =
            Placed(new QLineEdit(this), entry.field_id, QRect(kFieldLeft, RowTop(row), 200, kRowHeight));
        field->setReadOnly(true);
        KeepLineEditPanels(*field);
        ++row;
    }
}

// The cast also gives null for an id that belongs to something other than a line edit, such as a
// label.
QLineEdit* CMsgDlgBar::ViewField(int control_id) const
{
    return compose_ ? nullptr : qobject_cast<QLineEdit*>(FindControl(this, control_id));
}

QSize CMsgDlgBar::sizeHint() const
{
    // The height is the top of the row after the last one: 82 for the three compose rows, 108 for
    // the four view rows.
    return {kFieldLeft + 320, RowTop(compose_ ? 3 : 4)};
}

void CMsgDlgBar::SetLocked(bool locked)
{
    locked_ = locked;
    UpdateEnabled();
}

void CMsgDlgBar::UpdateEnabled()
{
    // The compose pointers stay null in the view form, so the loop below must not run there.
    if (!compose_)
        return;
    for (QWidget* control : {static_cast<QWidget*>(to_button_), static_cast<QWidget*>(recipients_),
                             static_cast<QWidget*>(subject_), static_cast<QWidget*>(receipt_)})
        control->setEnabled(!locked_);
}

void CMsgDlgBar::Stretch(QWidget* field, int width)
{
    if (field == nullptr)
        return;
    QRect place = field->geometry();
    // QRect's right edge is inclusive, hence the extra 1: at width 400 the last pixel is 394,
    // which leaves 395 to 399 free. The left edge stays, so the field grows or shrinks.
    place.setRight(width - kRightMargin - 1);
    field->setGeometry(place);
}

void CMsgDlgBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    if (compose_) {
        Stretch(recipients_, width);
        Stretch(subject_, width);
        QRect place = receipt_->geometry();
        // Unlike setRight, moveRight keeps the width: at 400 the 150-pixel box runs from 245 to
        // 394.
        place.moveRight(width - kRightMargin - 1);
        receipt_->setGeometry(place);
        return;
    }
    for (const int id : {kViewTo, kViewFrom, kViewDate, kViewSubject})
        Stretch(FindControl(this, id), width);
}
