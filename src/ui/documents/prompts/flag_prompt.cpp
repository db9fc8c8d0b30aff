/*
 * Lets the user pick a flag colour and note, or clear the flag. The constructor only builds the
 * controls; OnInitDialog fills them from the members, and OnButton copies them back on Set Flag
 * before the base class handles the press. showEvent queues a one-time notice for a mixed
 * selection that may be edited.
 */
#include "ui/documents/prompts/flag_prompt.h"

#include "ui/components/ports/prompter.h"
#include "ui/components/secure_input/combo_box_ex.h"
#include "ui/documents/prompts/prompt_pictograms.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

struct FlagColour
{
    const char* name;
    std::uint32_t value;
};

constexpr FlagColour kFlagChoices[] = {
    {"Red", 1}, {"Blue", 2}, {"White", 3}, {"Green", 4}, {"Yellow", 5},
};

// List index for a flag value: 4 (green) gives 3, while 0, 1 and values above 5 give 0, which is
// red. This relies on kFlagChoices holding the values 1 to 5 in order.
int ItemOfFlag(std::uint32_t flag)
{
    return flag >= 2 && flag <= 5 ? static_cast<int>(flag) - 1 : 0;
}

} // namespace

FlagPrompt::FlagPrompt(QWidget* parent, const QString& caption, std::uint32_t flag, const QString& flag_note,
                       bool mixed, bool read_only, HelpTopic help_topic)
    : DocumentPrompt(parent, caption), flag_(flag), flag_note_(flag_note), mixed_(mixed),
      read_only_(read_only), colours_(new QComboBox(this)), note_(new QLineEdit(this))
{
    SetControlId(note_, kIdFlagNote);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Flag:"), colours_);
    fields->addRow(QStringLiteral("Flag Note:"), note_);
    AddToColumn(fields);
    AddButton(QStringLiteral("Set Flag"), kIdSetFlag)->setDefault(true);
    AddButton(QStringLiteral("Clear Flag"), kIdClearFlag);
    AddCancelAndHelp(help_topic);
}

void FlagPrompt::OnInitDialog()
{
    const QList<QIcon> images = FlagImages();
    // The count before appending picks the image, so kFlagChoices must keep the order of
    // FlagImages.
    for (const FlagColour& colour : kFlagChoices) {
        const int index =
            AppendComboBoxExItem(colours_, images, colours_->count(), QString::fromLatin1(colour.name));
        if (index >= 0)
            colours_->setItemData(index, colour.value);
    }
    colours_->setCurrentIndex(ItemOfFlag(flag_));
    note_->setText(flag_note_);
    EnableButton(kIdClearFlag, flag_ != 0 || mixed_);
    if (read_only_) {
        EnableButton(kIdSetFlag, false);
        EnableButton(kIdClearFlag, false);
        note_->setReadOnly(true);
        colours_->setEnabled(false);
        // Set Flag, the default until now, has just been disabled, so Cancel takes over that role.
        Button(kIdCancel)->setDefault(true);
        Button(kIdCancel)->setFocus();
    }
}

void FlagPrompt::showEvent(QShowEvent* event)
{
    DocumentPrompt::showEvent(event);
    if (shown_once_)
        return;
    shown_once_ = true;
    if (mixed_ && !read_only_)
        // After the prompt is on screen, so that the box stands over it.
        QTimer::singleShot(0, this, [this] { TellMixedSelection(); });
}

void FlagPrompt::TellMixedSelection()
{
    // The call was queued, so the prompt may have been closed before it runs.
    if (!isVisible())
        return;
    prompter().Prompt(this, MixedSelectionText(), QStringLiteral("Vellumcrest"), PromptIcon::Information,
                      PromptButtons::Ok);
}

void FlagPrompt::OnButton(int id)
{
    // Only Set Flag updates the members; after Clear Flag or Cancel, the getters still give the
    // values passed to the constructor.
    if (id == kIdSetFlag) {
        flag_ = colours_->currentData().toUInt();
        flag_note_ = note_->text();
    }
    DocumentPrompt::OnButton(id);
}
