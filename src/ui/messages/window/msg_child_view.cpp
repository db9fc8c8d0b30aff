#include "ui/messages/window/msg_child_view.h"

#include "ui/components/rich_edit/combining_marks.h"
#include "ui/components/rich_edit/fixed_pitch_font.h"
#include "ui/components/rich_edit/long_words.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/messages/state/compose_msg_info.h"

#include <QResizeEvent>

CMsgChildView::CMsgChildView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

CMsgChildView::~CMsgChildView() = default;

void CMsgChildView::Create(SpellChecker* checker, bool spell_check, Use use)
{
    use_ = use;
    body_ = new CSecureRichEditCtrl(this);
    body_->Create(use == Use::View ? RichEditStyle::ReadOnly : RichEditStyle::None, rect(), this, kBodyId);
    body_->setObjectName(QString::number(kBodyId));
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    body_->setAcceptRichText(false);
    body_->SetLimitText(kTextLimit);
    SetSpelling(checker, spell_check);
    const QFont font = FixedPitchFont();
    body_->setFont(font);
    body_->document()->setDefaultFont(font);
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
    return body_->toPlainText();
}

namespace {

// The text cut to the limit. A message reopened as possibly sent carries our
// line above the person's text: that line gives way first, so the end of what
// the person wrote is never what is lost.
QString CutToLimit(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    const QString line = QString::fromUtf8(ComposeMsgInfo::kPossiblySentLine.data(),
                                           static_cast<qsizetype>(ComposeMsgInfo::kPossiblySentLine.size())) +
                         QLatin1Char('\n');
    if (!text.startsWith(line))
        return text.left(limit);
    const QString written = text.mid(line.size());
    const qsizetype room = limit - written.size() - 1;
    if (room <= 0)
        return written.left(limit);
    return line.left(room) + QLatin1Char('\n') + written;
}

} // namespace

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
    // Often another user's text in a forward: a letter under a flood of
    // marks or a run without a break must not freeze the window.
    const QString shown = CapCombiningMarks(CutToLimit(text, kTextLimit));
    WrapLongRunsAnywhere(*body_, shown);
    body_->setPlainText(shown);
}

void CMsgChildView::SetReadOnly(bool read_only)
{
    if (body_ != nullptr)
        body_->setReadOnly(read_only || use_ == Use::View);
}

void CMsgChildView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (body_ != nullptr)
        body_->setGeometry(rect());
}

void CMsgChildView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (body_ != nullptr)
        body_->setFocus();
}
