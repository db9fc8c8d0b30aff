/*
 * Implements the frame the prompts share: a column of texts and controls above a row of buttons,
 * to which derived classes append in display order. Clicks on added buttons arrive at the virtual
 * OnButton and Cancel at OnCancel, so a derived class can check or store something before the
 * prompt ends. Message boxes take the prompter given to SetPrompter, or else one shared default.
 */
#include "ui/documents/prompts/document_prompt.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/ports/prompter.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

Prompter& MessageBoxPrompterOfPrompts()
{
    static MessageBoxPrompter prompter;
    return prompter;
}

} // namespace

QString PromptTextName(int index)
{
    return QStringLiteral("promptText%1").arg(index);
}

template <class DialogBase>
PromptOn<DialogBase>::PromptOn(QWidget* parent, const QString& caption)
    : DialogBase(parent), RegisteredDialog(this, true), column_(new QVBoxLayout), buttons_(new QHBoxLayout)
{
    this->setWindowTitle(caption);
    this->SetEnterDoesNotClose();
    // This leading stretch pushes the buttons added later to the end of the row. Below, the
    // column's stretch of 1 gives it the spare height when the prompt grows, and both inner
    // layouts pass to the outer one.
    buttons_->addStretch();
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(column_, 1);
    outer->addLayout(buttons_);
}

template <class DialogBase> void PromptOn<DialogBase>::SetPrompter(Prompter& prompter)
{
    prompter_ = &prompter;
    // Help was connected when the prompt was built; its failure box now goes
    // through this prompter.
    if (QPushButton* help = Button(kIdPromptHelp)) {
        // Dropping the old click connection first keeps one click from running Help twice. If
        // there is no Help button yet, AddCancelAndHelp connects it with the new prompter later.
        QObject::disconnect(help, &QPushButton::clicked, nullptr, nullptr);
        ConnectHelpButton(*help, prompter_, help_topic_);
    }
}

// A control with that id that is not a push button, such as a check box, also gives null, since
// qobject_cast checks the type.
template <class DialogBase> QPushButton* PromptOn<DialogBase>::Button(int id) const
{
    return qobject_cast<QPushButton*>(FindControl(this, id));
}

template <class DialogBase> QLabel* PromptOn<DialogBase>::AddText(const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Numbers run per prompt in the order of the calls: the first label is "promptText0", the
    // second "promptText1".
    label->setObjectName(PromptTextName(text_count_++));
    column_->addWidget(label);
    return label;
}

template <class DialogBase> void PromptOn<DialogBase>::AddToColumn(QWidget* widget, int stretch)
{
    column_->addWidget(widget, stretch);
}

template <class DialogBase> void PromptOn<DialogBase>::AddToColumn(QLayout* layout, int stretch)
{
    column_->addLayout(layout, stretch);
}

template <class DialogBase> QCheckBox* PromptOn<DialogBase>::AddCheckBox(const QString& text, int id)
{
    auto* box = new QCheckBox(text, this);
    // An id of 0 means that the box gets no control id.
    if (id != 0)
        SetControlId(box, id);
    column_->addWidget(box);
    return box;
}

template <class DialogBase> QPushButton* PromptOn<DialogBase>::AddButton(const QString& text, int id)
{
    auto* button = new QPushButton(text, this);
    SetControlId(button, id);
    QObject::connect(button, &QPushButton::clicked, this, [this, id] { OnButton(id); });
    buttons_->addWidget(button);
    return button;
}

template <class DialogBase> void PromptOn<DialogBase>::AddCancelAndHelp(HelpTopic topic)
{
    help_topic_ = topic;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, kIdCancel);
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { this->OnCancel(); });
    buttons_->addWidget(cancel);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    SetControlId(help, kIdPromptHelp);
    help->setAutoDefault(false);
    ConnectHelpButton(*help, prompter_, help_topic_);
    buttons_->addWidget(help);
}

template <class DialogBase> void PromptOn<DialogBase>::EnableButton(int id, bool enable)
{
    if (QPushButton* button = Button(id))
        button->setEnabled(enable);
}

// Resolved at each call, so a prompter set after construction counts for the boxes shown from then
// on.
template <class DialogBase> Prompter& PromptOn<DialogBase>::prompter() const
{
    return prompter_ != nullptr ? *prompter_ : MessageBoxPrompterOfPrompts();
}

template <class DialogBase> void PromptOn<DialogBase>::ShowWarning(const QString& text)
{
    prompter().Prompt(this, text, QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
}

// The member bodies are visible only here, so a prompt on another base class would not link
// without a further instantiation in this place.
template class PromptOn<Dialog>;
template class PromptOn<CResizeDialog>;
