/*
 * Turns a double-click into a choice between viewing and editing one document. OnInitDialog asks
 * the command query what is allowed and either ends at once or enables the buttons to match; both
 * buttons lead to Choose, which stores the choice if wanted and then ends the prompt with it.
 */
#include "ui/documents/prompts/double_click_dialog.h"

#include "ui/components/session_ports/central_interface.h"
#include "ui/documents/prompts/document_command_query.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/documents/prompts/remembered_choice.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>

DoubleClickDialog::DoubleClickDialog(CCentralInterface& central, DocumentCommandQuery& commands,
                                     std::int64_t object_id, QWidget* parent)
    : DocumentPrompt(parent, QStringLiteral("Vellumcrest - Double-Click")), central_(central),
      commands_(commands), object_id_(object_id), view_(new QPushButton(QStringLiteral("&View"), this)),
      edit_(new QPushButton(QStringLiteral("&Edit"), this)), default_box_(nullptr)
{
    AddText(QStringLiteral("Choose your document double-click behavior:"));
    auto* choices = new QHBoxLayout;
    choices->addWidget(view_);
    choices->addWidget(edit_);
    choices->addStretch();
    AddToColumn(choices);
    connect(view_, &QPushButton::clicked, this, [this] { Choose(kDoubleClickViewResult); });
    connect(edit_, &QPushButton::clicked, this, [this] { Choose(kDoubleClickEditResult); });
    // Made here and not in the initializer list, because AddCheckBox also appends to the column
    // and the box belongs below the View and Edit row.
    default_box_ = AddCheckBox(QString::fromLatin1(kUseAsDefaultOptionText));
    AddCancelAndHelp();
}

void DoubleClickDialog::OnInitDialog()
{
    const bool can_edit = commands_.IsCommandEnabledForDocument(object_id_, kEditCommandCode);
    const bool can_view = commands_.IsCommandEnabledForDocument(object_id_, kViewCommandCode);
    if (!can_edit && !can_view) {
        EndDialog(kPromptCancel);
        return;
    }
    edit_->setEnabled(can_edit);
    view_->setEnabled(can_view);
    EnableDefaultOptionBox(*default_box_, central_);
}

void DoubleClickDialog::Choose(int choice)
{
    // Qt keeps the tick of a box that is disabled, so both states are tested; a box the user
    // cannot change must not store a default.
    if (default_box_->isEnabled() && default_box_->isChecked())
        central_.GetUserOptions().SetItem(&COptions::StoredItems::document_double_click,
                                          static_cast<std::uint32_t>(choice));
    EndDialog(choice);
}
