/*
 * Shows one message body in a read-only rich edit child that fills the widget. Each change of text
 * empties the child, applies the fixed-pitch format again and only then inserts the new text. Each
 * resize fits the child to the widget and then derives the wrap width from the room that is left.
 */
#include "ui/messages/pane/msg_edit_view.h"

#include "ui/components/rich_edit/fixed_pitch_font.h"
#include "ui/components/rich_edit/secure_rich_edit.h"

#include <QTextCharFormat>
#include <QTextOption>

namespace vc::messages {

namespace {

// The rich edit control with its text's left margin in reach.
class MsgBodyEdit final : public CSecureRichEditCtrl
{
public:
    using CSecureRichEditCtrl::CSecureRichEditCtrl;

    // The margin belongs to the viewport and not to the document, so the gap stays in place while
    // the text scrolls.
    void SetTextLeft(int left) { setViewportMargins(left, 0, 0, 0); }
};

} // namespace

CMsgEditView::CMsgEditView(QWidget* parent) : QWidget(parent), edit_(new MsgBodyEdit)
{
    setObjectName(QStringLiteral("MessageBody"));
    edit_->Create(RichEditStyle::ReadOnly, rect(), this, 0);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit_->setTabChangesFocus(true);
    edit_->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // The cast holds because the constructor creates edit_ as a MsgBodyEdit and nothing in this
    // class replaces it.
    static_cast<MsgBodyEdit*>(edit_)->SetTextLeft(kTextLeft);
    edit_->viewport()->setAutoFillBackground(true);
    setFocusProxy(edit_);
    ApplyFormat();
}

void CMsgEditView::ApplyFormat()
{
    QTextCharFormat format;
    format.setFont(FixedPitchFont());
    edit_->setCurrentCharFormat(format);
    // The current format covers text inserted next and the document's default font covers text
    // without a font of its own, so both get the same one.
    edit_->document()->setDefaultFont(format.font());
}

void CMsgEditView::SetText(const QString& text)
{
    edit_->clear();
    // QTextEdit::clear can reset the current character format, so the font is applied after it and
    // before the insertion.
    ApplyFormat();
    edit_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit_->SetOutsideText(text);
}

void CMsgEditView::Clear()
{
    edit_->clear();
    ApplyFormat();
}

QString CMsgEditView::Text() const
{
    return edit_->toPlainText();
}

void CMsgEditView::SelectAllText()
{
    edit_->selectAll();
}

bool CMsgEditView::TextHasFocus() const
{
    return edit_->hasFocus();
}

int CMsgEditView::WrapWidth() const
{
    return edit_->lineWrapColumnOrWidth();
}

void CMsgEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    edit_->setGeometry(rect());
    // Narrower than the widest line, the text keeps 10 pixels clear at the right too.
    const int room = width() - 2 * kTextLeft;
    // A view 300 pixels wide has 280 of room and wraps there; at 700 the room is 680 and the limit
    // of 600 applies. At 20 or less there is no room, and the last wrap width stays.
    if (room > 0)
        edit_->setLineWrapColumnOrWidth(std::min(kMaximumTextWidth, room));
}

} // namespace vc::messages
