#pragma once
// The table model under the list control. It owns the rows (ListRowStore) and
// answers the view's questions at paint time: display texts by column type,
// cell images, alignment and bold rows. It changes only when the list control
// tells it to and signals only what the control asks it to signal, so that a
// batch of changes costs one repaint.
#include "ui/components/list/list_column.h"
#include "ui/components/list/list_row_store.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QIcon>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class Clock;

class VellumListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit VellumListModel(QObject* parent = nullptr);
    ~VellumListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Lets the view edit the first cell of a row in place (its text only;
    // the edit never writes into the model).
    void SetLabelEditing(bool enabled) { label_editing_ = enabled; }

    // Defines the columns (once) with the store's mask.
    void DefineColumns(std::uint8_t mask, const ListColumnDesc* columns, int count);
    bool HasColumns() const { return store_ != nullptr; }
    const std::vector<ListColumnInfo>& Columns() const { return columns_; }
    ListRowStore& Store() { return *store_; }
    const ListRowStore& Store() const { return *store_; }

    void SetCellImages(std::vector<QIcon> images) { cell_images_ = std::move(images); }
    void SetHeaderImages(std::vector<QIcon> images) { header_images_ = std::move(images); }
    // Called for a stale row before its texts are given out.
    void SetStaleRowHandler(std::function<void(int row)> handler) { stale_row_handler_ = std::move(handler); }

    // The clock whose day is "today" for time-if-today cells; it outlives the model.
    void SetClock(const Clock* clock) { clock_ = clock; }
    // Fills a stale row through the handler (which clears its stale mark).
    void RefreshIfStale(int row) const;

    // Row changes, each signalled to the view as it happens.
    void ResetRows(int count);
    int AppendRow();
    void RemoveRow(int row);
    // Removes the rows (ascending, each once) in one change; persistent
    // indexes follow their rows, those of removed rows become invalid.
    void RemoveRows(const std::vector<int>& rows);
    // Row i becomes the row that was at order[i]; persistent indexes (the
    // selection and the current row) move with their rows.
    void ApplyOrder(const std::vector<int>& order);
    // The row at from goes to to, the rows between closing up (persistent
    // indexes follow, as for ApplyOrder).
    void MoveRow(int from, int to);
    // Tells the view that the cells of rows first to last changed.
    void SignalRowsChanged(int first, int last);

    // The text a cell shows (empty for image and progress cells); a column
    // type outside 0 to 7 is fatal.
    QString DisplayText(int row, int column) const;

private:
    QIcon ImageIcon(const std::vector<QIcon>& images, int index) const;

    std::vector<ListColumnInfo> columns_;
    std::vector<QString> titles_;
    std::vector<int> header_image_indices_;
    std::unique_ptr<ListRowStore> store_;
    std::vector<QIcon> cell_images_;
    std::vector<QIcon> header_images_;
    std::function<void(int row)> stale_row_handler_;
    QFont bold_font_;
    const Clock* clock_ = nullptr;
    bool label_editing_ = false;
};
