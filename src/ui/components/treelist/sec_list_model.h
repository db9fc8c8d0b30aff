#pragma once
// The table model under the tree/list library's list: it owns the item and
// column records in display order and tells the view and the selection model
// about every insertion and removal, so that the selection (kept in the
// selection model, on column 0 of each selected row) follows the rows.
//
// Model columns are positions, not records: the model always has at least one
// column, and columns are added and removed at the end only. A column record
// inserted or deleted in the middle shifts what the later positions show, and
// column 0 - where the selection lives - is never removed, so no column change
// loses the selection.
//
// The model checks nothing: the list validates indices before it calls in.
#include "ui/components/treelist/sec_list_records.h"
#include "ui/components/treelist/sec_list_row_tops.h"

#include <QAbstractTableModel>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class SECListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SECListModel(QObject* parent = nullptr);
    ~SECListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int RowCount() const { return static_cast<int>(rows_.size()); }
    SECListRowRec& Row(int index) const { return *rows_[static_cast<std::size_t>(index)]; }
    // The index of the record, or -1. The record is null or one the list
    // made and has not removed (a removed record is gone with its row). Each
    // record carries its index: a lookup costs a constant, and a lookup after
    // an insertion or removal also numbers again the rows that moved, from
    // the first one up to the record (at most what the change itself moved).
    int FindRow(const SECListRowRec* record) const;
    // Records numbered so far, for the tests of what a lookup costs.
    std::int64_t RowsNumbered() const { return rows_numbered_; }
    // The rows' heights and places, in step with the rows.
    SECListRowTops& RowTops() { return row_tops_; }
    void InsertRow(int index, std::unique_ptr<SECListRowRec> record);
    void InsertRows(int index, std::vector<std::unique_ptr<SECListRowRec>> records);
    void RemoveRows(int first, int count);
    void RemoveAllRows();

    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    SECListColumnRec& Column(int index) const { return *columns_[static_cast<std::size_t>(index)]; }
    void InsertColumn(int index, std::unique_ptr<SECListColumnRec> record);
    void RemoveColumn(int index);
    // Removes the records last first.
    void RemoveAllColumns();

    // Tells the view that the cells of these rows or of every column changed.
    void RowsChanged(int first, int last);
    void ColumnsChanged();

private:
    void MatchModelColumns(int wanted);
    // The rows from index on may have moved.
    void RowsMovedFrom(int index) { numbered_ = std::min(numbered_, index); }

    std::vector<std::unique_ptr<SECListRowRec>> rows_;
    std::vector<std::unique_ptr<SECListColumnRec>> columns_;
    int model_columns_ = 1;
    // The rows below this index carry their index.
    mutable int numbered_ = 0;
    mutable std::int64_t rows_numbered_ = 0;
    SECListRowTops row_tops_;
};
