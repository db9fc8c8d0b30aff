// Editing a cell's text in place: the editor lives over the cell while the
// edit runs, writes what is typed into the cell as it goes, and on its end the
// owner decides between the typed text and the label saved at the start.
#include "ui/components/treelist/sec_list_base.h"
#include "ui/components/treelist/sec_list_label_edit.h"

#include <QFocusEvent>
#include <algorithm>

namespace {

// The editor's rectangle over a label: one pixel out at top and bottom, four
// on the left, ten wider, inside the inner rectangle.
QRect EditorRect(const QRect& label, const QRect& inner)
{
    QRect rect = label.adjusted(-4, -1, 0, 1);
    rect.setWidth(rect.width() + 10);
    if (rect.left() < 0)
        rect.setLeft(0);
    if (rect.right() > inner.right())
        rect.setRight(inner.right());
    return rect;
}

} // namespace

SECListLabelEdit* SECListBaseC::GetEditControl() const
{
    return editor_.data();
}

int SECListBaseC::CurrentSubItem() const
{
    return IsValidColumn(current_column_) ? model_->Column(current_column_).iSubItem : 0;
}

SECListLabelEdit* SECListBaseC::EditLabel(int item, int column)
{
    if (editor_ != nullptr || !IsValidItem(item))
        return nullptr;
    HideTip();
    if (edited_item_ >= 0)
        EndLabelEdit(true);
    // The edit and its end work on the current column, so the column being
    // edited becomes the current one.
    if (IsValidColumn(column))
        current_column_ = column;
    const int sub_item = IsValidColumn(column) ? model_->Column(column).iSubItem : 0;
    edit_pending_item_ = -1;
    edited_item_ = item;

    QRect label;
    GetItemRect(item, column, label, LVIR_LABEL);
    QRect inner;
    GetInnerRect(inner);
    auto* editor = new SECListLabelEdit(this, viewport());
    editor->setGeometry(EditorRect(label, inner));
    editor->setLineWrapMode(IsLabelWrapping() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    editor->setTabStopDistance(0);
    editor->setPlainText(QString::fromStdString(GetItemString(item, sub_item)));
    editor->setFont(GetLabelFont());
    editor->selectAll();
    editor_ = editor;

    if (NotifyBeginLabelEdit(item, sub_item) == 1) {
        DestroyEditor();
        edited_item_ = -1;
        edit_pending_item_ = -1;
        return nullptr;
    }
    connect(editor, &QPlainTextEdit::textChanged, this, &SECListBaseC::OnEditorTextChanged);
    editor->show();
    editor->setFocus();
    saved_label_ = editor->toPlainText().toStdString();
    RedrawItem(item, false, true, false, false);
    end_edit_guard_ = false;
    return editor;
}

void SECListBaseC::OnEditorTextChanged()
{
    if (editor_ == nullptr || edited_item_ < 0)
        return;
    SetItemText(edited_item_, CurrentSubItem(), editor_->toPlainText().toStdString());
    InvalidateItemLayout(edited_item_);
    QRect label;
    GetItemRect(edited_item_, current_column_, label, LVIR_LABEL);
    QRect inner;
    GetInnerRect(inner);
    QRect rect = label.adjusted(-4, -1, 4, 1);
    if (rect.left() < 0)
        rect.setLeft(0);
    rect.setWidth(editor_->width());
    const int limit = GetColumnCount() <= 1 ? inner.right() : GetColumnRight(current_column_);
    rect.setRight(std::min(rect.right() + 10, limit));
    editor_->setGeometry(rect);
}

void SECListBaseC::DestroyEditor()
{
    SECListLabelEdit* editor = editor_.data();
    editor_ = nullptr;
    if (editor == nullptr)
        return;
    editor->disconnect(this);
    editor->hide();
    // Deleted later: the editor may be the one reporting its own focus loss.
    editor->deleteLater();
}

void SECListBaseC::EndLabelEdit(bool accept)
{
    if (editor_ == nullptr || end_edit_guard_)
        return;
    end_edit_guard_ = true;
    std::string text = editor_->toPlainText().toStdString();
    const bool editor_had_focus = editor_->hasFocus();
    DestroyEditor();
    if (editor_had_focus)
        setFocus(Qt::OtherFocusReason);
    const int sub_item = CurrentSubItem();
    const int item = edited_item_;
    edited_item_ = -1;
    if (NotifyEndLabelEdit(item, sub_item, text, accept)) {
        SetItemText(item, sub_item, text);
        OnLabelEdited(item, sub_item);
    } else {
        SetItemText(item, sub_item, saved_label_);
    }
    InvalidateLayout();
    viewport()->update();
}

void SECListBaseC::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    // Focus passing to the editor is part of the edit; anywhere else ends it.
    if (editor_ != nullptr && QWidget::focusWidget() == editor_.data())
        return;
    HideTip();
    if (editor_ != nullptr)
        EndLabelEdit(true);
    viewport()->update();
    NotifyParent(NM_KILLFOCUS);
}

void SECListBaseC::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    HideTip();
    viewport()->update();
    NotifyParent(NM_SETFOCUS);
}
