/*
 * Asks how far auto-work should reach for one command. The constructor makes one button per row of
 * kAutoWorkLevels and wires it to Choose with that row's level and result. Choose stores the level
 * as the user's default if asked to, records it and ends the prompt.
 */
#include "ui/documents/prompts/option_auto_work_choice_dialog.h"

#include "ui/components/session_ports/central_interface.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/documents/prompts/remembered_choice.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

namespace {

struct AutoWorkLevel
{
    const char* text;
    int level;
    int result;
};

// Level and result are separate because they differ in the last row: level 2 ends the prompt with
// 3, as 2 would read as Cancel. The row order is also the button order.
constexpr AutoWorkLevel kAutoWorkLevels[] = {
    {"Do not automatically work with other files", 0, kAutoWorkNoOtherFilesResult},
    {"Automatically work with other files in current folder", 1, kAutoWorkCurrentFolderResult},
    {"Automatically work with other files in current folder and subfolders", 2, kAutoWorkSubfoldersResult},
};

} // namespace

OptionAutoWorkChoiceDialog::OptionAutoWorkChoiceDialog(CCentralInterface& central, QWidget* parent)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Auto-work")), central_(central),
      default_box_(nullptr)
{
    AddText(
        QStringLiteral("Please select which level of auto-work to use.  The auto-work feature will "
                       "automatically create working copies of files related to the file you are editing or "
                       "viewing.  This allows you to easily work with files that link to or reference each "
                       "other."));
    // The levels are the question's answers, one under the other.
    auto* choices = new QVBoxLayout;
    for (const AutoWorkLevel& level : kAutoWorkLevels) {
        auto* button = new QPushButton(QString::fromLatin1(level.text), this);
        // The row is captured by value, since the click comes after the loop variable is gone.
        connect(button, &QPushButton::clicked, this, [this, level] { Choose(level.level, level.result); });
        choices->addWidget(button);
    }
    AddToColumn(choices);
    default_box_ = AddCheckBox(QString::fromLatin1(kUseAsDefaultOptionText));
    AddCancelAndHelp();
}

void OptionAutoWorkChoiceDialog::OnInitDialog()
{
    EnableDefaultOptionBox(*default_box_, central_);
}

void OptionAutoWorkChoiceDialog::Choose(int level, int result)
{
    // A disabled box can still be ticked, so both states are checked before the user's option is
    // changed.
    if (default_box_->isEnabled() && default_box_->isChecked())
        central_.GetUserOptions().SetItem(&COptions::StoredItems::automatic_work_files,
                                          static_cast<std::uint32_t>(level));
    // Recorded before EndDialog, so ChosenLevel() is ready once the prompt has ended. Cancel does
    // not pass through here and leaves -1.
    chosen_level_ = level;
    EndDialog(result);
}
