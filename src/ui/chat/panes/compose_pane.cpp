/*
 * Carries what the user types to the chat window. A click on the button and a plain Enter caught
 * by the event filter both end in OnSend, while each text change goes through OnChange to the
 * window's Typing. Initialize supplies the window that both paths need.
 */
#include "ui/chat/panes/compose_pane.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/chat/panes/chat_pane_window.h"
#include "ui/chat/panes/chat_text_field.h"
#include "ui/components/dialogs/control_ids.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace {

constexpr int kMargin = 5;

} // namespace

CComposePane::CComposePane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kMargin);
    field_ = new ChatTextField(this);
    SetControlId(field_, kFieldId);
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    field_->setFrameShape(QFrame::StyledPanel);
    field_->installEventFilter(this);
    layout->addWidget(field_, 1);
    send_ = new QPushButton(QStringLiteral("&Send"), this);
    SetControlId(send_, kSendButtonId);
    layout->addWidget(send_, 0, Qt::AlignTop);
    connect(send_, &QPushButton::clicked, this, [this] { OnSend(); });
    setFocusPolicy(Qt::StrongFocus);
}

CComposePane::~CComposePane() = default;

void CComposePane::Initialize(ChatPaneWindow* window, bool check_spelling, SpellChecker* checker)
{
    if (window == nullptr)
        VC_FATAL("CComposePane::Initialize");
    window_ = window;
    field_->document()->setDefaultFont(font());
    field_->SetSpellChecker(checker);
    field_->SetSpellCheck(check_spelling);
    // Connected only once window_ is set, because OnChange is fatal without it. Each call adds
    // another connection, so Initialize is meant to run once per pane.
    connect(field_, &QTextEdit::textChanged, this, [this] { OnChange(); });
}

void CComposePane::OnSend()
{
    const QString text = field_->toPlainText().trimmed();
    if (!text.isEmpty() && window_ != nullptr && window_->Send(text))
        field_->clear();
    field_->setFocus();
}

void CComposePane::OnChange()
{
    if (window_ == nullptr)
        VC_FATAL("CComposePane::OnChange");
    // Clearing the field after a send also changes the text; this test keeps that from being
    // reported as typing.
    if (!field_->document()->isEmpty())
        window_->Typing();
}

bool CComposePane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the keypad carries KeypadModifier, which is masked out so that it sends too.
        // Shift or Ctrl leaves a bit set, and the key goes on to the field.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            OnSend();
            // Consumes the key; otherwise the field would also insert a line break.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CComposePane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize can come before Initialize, when there is no window to tell yet.
    if (window_ != nullptr)
        window_->RecordRowHeights();
}

void CComposePane::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    field_->setFocus();
}
