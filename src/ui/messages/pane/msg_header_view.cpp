/*
 * Shows the sender, recipients and subject of one message, and a button for its attachments.
 * Initialize has to run before the view is of use: until then LayOut and Clear return at once,
 * although Set already writes the fields. The id given to Set stays in id_ until Clear puts it
 * back to zero, and the button does nothing while it is zero. LayOut places the children by hand,
 * once from Initialize and again on each resize.
 */
#include "ui/messages/pane/msg_header_view.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/text/shown_outside_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace vc::messages {

namespace {

constexpr int kMargin = 5;
constexpr int kGap = 10;
constexpr int kFieldHeight = 21;
// The first row runs from 3 to 24 with fields 21 pixels high, which leaves 4 pixels before the
// second row at 28.
constexpr int kFirstRowTop = 3;
constexpr int kSecondRowTop = 28;
constexpr int kPictureLocal = 166;
constexpr int kPictureRemote = 168;

QLineEdit* MakeField(QWidget* parent, int id)
{
    // The parent given here owns the field and deletes it, as it does the labels and the button.
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFrame(true);
    SetControlId(field, id);
    return field;
}

QLabel* MakeLabel(const QString& text, QWidget* parent, int id)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    SetControlId(label, id);
    return label;
}

} // namespace

// Draws the picture on a transparent 32 by 32 pixmap instead of loading it. A number other than
// kPictureLocal gives the grey clip with the arrow.
QPixmap AttachmentPicture(int picture)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = picture == kPictureLocal ? QColor(40, 70, 160) : QColor(140, 140, 140);
    painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A paper clip: two nested loops open at the bottom left.
    QPainterPath clip;
    clip.moveTo(11, 26);
    clip.lineTo(11, 9);
    // arcTo takes a bounding box, a start angle and a sweep, in degrees counter-clockwise from the
    // right. This box starts at its left point (11, 9), where the line ended, and the sweep of
    // -180 goes over the top to (21, 9).
    clip.arcTo(11, 4, 10, 10, 180, -180);
    clip.lineTo(21, 23);
    // The start point of this arc is (21, 23.5), half a pixel below the line's end, so arcTo first
    // joins the two. It then runs round the bottom to (14, 23.5), where the inner line begins.
    clip.arcTo(14, 20, 7, 7, 0, -180);
    clip.lineTo(14, 11);
    painter.drawPath(clip);
    if (picture != kPictureLocal) {
        // Still at the office: a small cloud-grey arrow down.
        painter.setPen(QPen(QColor(90, 90, 90), 2));
        painter.drawLine(26, 18, 26, 28);
        painter.drawLine(22, 24, 26, 28);
        painter.drawLine(30, 24, 26, 28);
    }
    return pixmap;
}

CMsgHeaderView::CMsgHeaderView(QWidget* parent)
    : QWidget(parent), attachments_(new QToolButton(this)),
      from_label_(MakeLabel(QStringLiteral("From:"), this, kIdFromLabel)),
      to_label_(MakeLabel(QStringLiteral("To:"), this, kIdToLabel)),
      subject_label_(MakeLabel(QStringLiteral("Subject:"), this, kIdSubjectLabel)),
      sender_(MakeField(this, kIdSender)), recipients_(MakeField(this, kIdRecipients)),
      subject_(MakeField(this, kIdSubject))
{
    setObjectName(QStringLiteral("MessageHeader"));
    SetControlId(attachments_, kIdAttachments);
    attachments_->setAutoRaise(true);
    attachments_->setIconSize(QSize(32, 32));
    attachments_->setFixedSize(40, 40);
    attachments_->setToolTip(QStringLiteral("Attachments"));
    attachments_->hide();
    connect(attachments_, &QToolButton::clicked, this, &CMsgHeaderView::OnAttachments);
}

void CMsgHeaderView::Initialize()
{
    // A second run would put the local picture back over the one Set chose for the shown message.
    if (initialized_)
        return;
    attachments_->setIcon(QIcon(AttachmentPicture(kPictureLocal)));
    for (QLabel* label : {from_label_, to_label_, subject_label_}) {
        QFont bold = label->font();
        bold.setWeight(QFont::Bold);
        label->setFont(bold);
        // Bold text is wider, and LayOut places the fields by the labels' widths, so each label is
        // sized again before that.
        label->adjustSize();
    }
    initialized_ = true;
    // Resizes that came before this point were ignored by LayOut, so the children get their first
    // places here. The flag has to be set before the call.
    LayOut();
}

void CMsgHeaderView::Clear()
{
    if (!initialized_)
        return;
    id_ = 0;
    attachments_->hide();
    sender_->clear();
    recipients_->clear();
    subject_->clear();
}

void CMsgHeaderView::Set(bool show_button, std::int64_t id, const QString& sender, const QString& recipients,
                         const QString& subject, bool content_local)
{
    id_ = id;
    attachments_->setIcon(QIcon(AttachmentPicture(content_local ? kPictureLocal : kPictureRemote)));
    attachments_->setVisible(show_button);
    // Other users' names and words, shown by the rule for outside text.
    sender_->setText(ShownOutsideText(sender));
    // setText leaves the cursor at the end, where a long text would show its tail; position zero
    // brings its beginning into view.
    sender_->setCursorPosition(0);
    recipients_->setText(ShownOutsideText(recipients));
    recipients_->setCursorPosition(0);
    subject_->setText(ShownOutsideText(subject));
    subject_->setCursorPosition(0);
}

void CMsgHeaderView::OnAttachments()
{
    if (id_ == 0)
        return;
    MessageBoxPrompter boxes;
    // The prompter that was set is preferred; the local one lives only for this call and serves
    // when there is none.
    Prompter& prompter = prompter_ != nullptr ? *prompter_ : boxes;
    prompter.Prompt(this, QStringLiteral("CMsgInterface::ShowAttachments - Not yet."),
                    QStringLiteral("Vellumcrest"), PromptIcon::Information, PromptButtons::Ok);
}

void CMsgHeaderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void CMsgHeaderView::LayOut()
{
    if (!initialized_ || width() < kMinimumLayoutWidth)
        return;
    // At 400 pixels wide the button starts at 355 and the fields end at 345. With a widest label
    // of 50 the fields start at 60, so the subject gets 285 pixels and the sender 95. The "To:"
    // label then starts at 165, and if it is 20 wide the recipients run from 190 to 345.
    const QSize button = attachments_->size();
    attachments_->move(width() - kMargin - button.width(), kMargin);
    // Taking the wider of the two labels makes the sender and the subject start at the same left
    // edge.
    const int label_width = std::max(from_label_->width(), subject_label_->width());
    const int left = kMargin + label_width + kMargin;
    const int right = attachments_->x() - kGap;
    // Half the difference in height centres a label on its field: one 17 pixels high moves down by
    // 2.
    from_label_->move(kMargin, kFirstRowTop + (kFieldHeight - from_label_->height()) / 2);
    subject_label_->move(kMargin, kSecondRowTop + (kFieldHeight - subject_label_->height()) / 2);
    subject_->setGeometry(left, kSecondRowTop, std::max(0, right - left), kFieldHeight);
    const int sender_width = std::max(0, (right - left) / 3);
    sender_->setGeometry(left, kFirstRowTop, sender_width, kFieldHeight);
    const int to_left = left + sender_width + kGap;
    to_label_->move(to_left, kFirstRowTop + (kFieldHeight - to_label_->height()) / 2);
    const int recipients_left = to_left + to_label_->width() + kMargin;
    // Wide labels can use up the room in a narrow view; the width then stops at zero instead of
    // going negative.
    recipients_->setGeometry(recipients_left, kFirstRowTop, std::max(0, right - recipients_left),
                             kFieldHeight);
}

} // namespace vc::messages
