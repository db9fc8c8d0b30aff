#include "ui/messages/window/msg_child_view.h"

#include "ui/components/rich_edit/combining_marks.h"
#include "ui/components/rich_edit/fixed_pitch_font.h"
#include "ui/components/rich_edit/long_words.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/messages/state/compose_msg_info.h"

#include <QResizeEvent>

namespace {

// The note under a text held aside.
const QString kHeldTextNote = QStringLiteral("Send sends the whole text; Select All and Copy takes it.");

CSecureRichEditCtrl* NewTextControl(QWidget& pane, RichEditStyle style, int control_id)
{
    auto* control = new CSecureRichEditCtrl(&pane);
    control->Create(style, pane.rect(), &pane, control_id);
    control->setObjectName(QString::number(control_id));
    control->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    control->setAcceptRichText(false);
    const QFont font = FixedPitchFont();
    control->setFont(font);
    control->document()->setDefaultFont(font);
    return control;
}

QString PossiblySentLine()
{
    return QString::fromUtf8(ComposeMsgInfo::kPossiblySentLine.data(),
                             static_cast<qsizetype>(ComposeMsgInfo::kPossiblySentLine.size())) +
           QLatin1Char('\n');
}

bool StartsWithLineBreak(const QString& text)
{
    return !text.isEmpty() && (text.front() == u'\n' || text.front() == u'\r');
}

// The text cut to the limit. A message reopened as possibly sent carries our
// line above the person's text: that line gives way first, so the end of what
// the person wrote is never what is lost.
QString CutToLimit(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    const QString line = PossiblySentLine();
    if (!text.startsWith(line))
        return text.left(limit);
    const QString written = text.mid(line.size());
    const qsizetype room = limit - written.size() - 1;
    if (room <= 0)
        return written.left(limit);
    return line.left(room) + QLatin1Char('\n') + written;
}

} // namespace

CMsgChildView::CMsgChildView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

CMsgChildView::~CMsgChildView() = default;

void CMsgChildView::Create(SpellChecker* checker, bool spell_check, Use use)
{
    use_ = use;
    body_ = NewTextControl(*this, use == Use::View ? RichEditStyle::ReadOnly : RichEditStyle::None, kBodyId);
    body_->SetLimitText(kTextLimit);
    SetSpelling(checker, spell_check);
    if (use == Use::Compose) {
        held_view_ = NewTextControl(*this, RichEditStyle::ReadOnly, kHeldTextId);
        held_view_->hide();
    }
}

void CMsgChildView::SetSpelling(SpellChecker* checker, bool spell_check)
{
    if (body_ == nullptr)
        return;
    body_->SetSpellChecker(checker);
    body_->SetSpellCheck(spell_check && checker != nullptr);
}

QString CMsgChildView::GetText() const
{
    if (body_ == nullptr)
        return QString();
    if (use_ == Use::View && body_->Kept().Holds(*body_->document()))
        return body_->Kept().Whole();
    QString text = body_->toPlainText();
    if (!holding_)
        return text;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')) && !StartsWithLineBreak(held_))
        text += QLatin1Char('\n');
    return text + held_;
}

void CMsgChildView::SetText(const QString& text)
{
    if (body_ == nullptr)
        return;
    body_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A message viewed is another user's text, shown by the rule for outside
    // text; Copy of all of it takes the whole text. The pane's use decides,
    // not its read-only state, which its owner may set after the text.
    if (use_ == Use::View) {
        body_->SetOutsideText(text);
        return;
    }
    ShowComposeText(CutToLimit(text, kTextLimit));
}

void CMsgChildView::ShowComposeText(const QString& text)
{
    holding_ = false;
    held_.clear();
    no_room_ = false;
    if (held_view_ != nullptr) {
        held_view_->hide();
        held_view_->clear();
    }
    // Often another user's text in a forward: a quote of more than a view of
    // it lays out is held aside, so that the window lays out no more.
    if (BoundOutsideText(text).Cut()) {
        HoldAside(text);
    } else {
        // A letter under a flood of marks or a run without a break must not
        // freeze the window.
        const QString shown = CapCombiningMarks(text);
        WrapLongRunsAnywhere(*body_, shown);
        body_->setPlainText(shown);
        body_->SetLimitText(kTextLimit);
    }
    ApplyReadOnly();
    Layout();
}

void CMsgChildView::HoldAside(const QString& text)
{
    // Our line above a message reopened as possibly sent stays with the
    // person's text, where sending it again looks for it.
    const QString line = PossiblySentLine();
    const qsizetype own = text.startsWith(line) ? line.size() : 0;
    held_ = text.mid(own);
    holding_ = true;
    body_->setPlainText(text.left(own));
    held_view_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    held_view_->SetOutsideText(held_, kHeldTextNote);
    held_view_->show();
    // The person's text, the line break that may follow it and the text held
    // aside stay within the limit: a body without room takes nothing.
    const qsizetype room = kTextLimit - held_.size() - (StartsWithLineBreak(held_) ? 0 : 1);
    no_room_ = room <= 0;
    body_->SetLimitText(no_room_ ? kTextLimit : static_cast<int>(room));
}

void CMsgChildView::SetReadOnly(bool read_only)
{
    read_only_ = read_only;
    ApplyReadOnly();
}

void CMsgChildView::ApplyReadOnly()
{
    if (body_ != nullptr)
        body_->setReadOnly(read_only_ || use_ == Use::View || no_room_);
}

void CMsgChildView::Layout()
{
    if (body_ == nullptr)
        return;
    if (!holding_) {
        body_->setGeometry(rect());
        return;
    }
    // The person's text above, a third of the pane; the text held aside below.
    const int own = height() / 3;
    body_->setGeometry(0, 0, width(), own);
    held_view_->setGeometry(0, own, width(), height() - own);
}

void CMsgChildView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CMsgChildView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (body_ != nullptr)
        body_->setFocus();
}
