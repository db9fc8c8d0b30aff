#include "ui/messages/window/msg_child_view.h"

#include "ui/components/rich_edit/combining_marks.h"
#include "ui/components/rich_edit/fixed_pitch_font.h"
#include "ui/components/rich_edit/long_words.h"
#include "ui/components/rich_edit/secure_rich_edit.h"

#include <QResizeEvent>

CMsgChildView::CMsgChildView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

CMsgChildView::~CMsgChildView() = default;

void CMsgChildView::Create(SpellChecker* checker, bool spell_check)
{
    body_ = new CSecureRichEditCtrl(this);
    body_->Create(RichEditStyle::None, rect(), this, kBodyId);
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
    return body_ != nullptr ? body_->toPlainText() : QString();
}

void CMsgChildView::SetText(const QString& text)
{
    if (body_ == nullptr)
        return;
    // Often another user's text (viewed, forwarded): a letter under a flood
    // of marks or a run without a break must not freeze the window.
    const QString shown = CapCombiningMarks(text.size() > kTextLimit ? text.left(kTextLimit) : text);
    body_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    WrapLongRunsAnywhere(*body_, shown);
    body_->setPlainText(shown);
}

void CMsgChildView::SetReadOnly(bool read_only)
{
    if (body_ != nullptr)
        body_->setReadOnly(read_only);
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
