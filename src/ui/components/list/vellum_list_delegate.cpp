/*
 * Draws each cell of the list in one of two ways: a progress cell goes straight from the row store
 * to the bar painter, and any other cell goes to the base delegate, which works from what the
 * model answers. Painting can itself refill a stale row through the model, so row contents may
 * change while the view draws.
 */
#include "ui/components/list/vellum_list_delegate.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/list/list_progress_cell.h"
#include "ui/components/list/list_row_store.h"
#include "ui/components/list/vellum_list_model.h"

#include <QPainter>
#include <QWidget>

VellumListDelegate::VellumListDelegate(VellumListModel* model, QObject* parent)
    : CKeptPictureItemDelegate(parent), model_(model)
{}

void VellumListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    constexpr const char* kFunction = "CVellumListCtrl::OnCustomDrawItem";
    VC_CHECK(model_->HasColumns() && index.row() >= 0 && index.row() < model_->Store().RowCount() &&
                 index.column() >= 0 && index.column() < model_->columnCount(),
             kFunction);
    const int row = index.row();
    const int column = index.column();
    if (model_->Columns()[static_cast<std::size_t>(column)].type != ColumnProgress) {
        CKeptPictureItemDelegate::paint(painter, option, index);
        return;
    }
    // The bar reads the store without passing through data(), which refills stale rows for text
    // and images, so the refill must come first here.
    model_->RefreshIfStale(row);
    const auto [first, second] = model_->Store().Progress(row, column);
    ProgressCellState state;
    state.first = first;
    state.second = second;
    state.odd_row = (row & 1) != 0;
    state.selected = (option.state & QStyle::State_Selected) != 0;
    state.list_has_focus = option.widget != nullptr && option.widget->hasFocus();
    PaintProgressCell(painter, option.rect, option.palette, state);
}
