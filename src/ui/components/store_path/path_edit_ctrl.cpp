/*
 * Passes text changes to the bound tree, unless an update is already running.
 */
#include "ui/components/store_path/path_edit_ctrl.h"

#include "ui/components/store_path/path_name_validator.h"
#include "ui/components/store_path/path_tree_ctrl.h"

CVellumPathEditCtrl::CVellumPathEditCtrl(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new PathNameValidator(this));
    connect(this, &QLineEdit::textChanged, this, &CVellumPathEditCtrl::OnTextChanged);
}

void CVellumPathEditCtrl::OnTextChanged(const QString& text)
{
    if (tree_ == nullptr || updating_)
        return;
    // While this is set, the tree's WriteEdit leaves the typed text alone.
    updating_ = true;
    tree_->SelectPathText(text);
    updating_ = false;
}
