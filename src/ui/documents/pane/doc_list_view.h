#pragma once
// The documents list (an area list view): one row per document of the
// chosen filter, written by the documents controller (FillRow) and handed
// back to it for every gesture. The pane decides nothing about documents.
//
// Rows: FillRow compares the record with the row first (texts, images,
// sizes, the date, progress to a thousandth; not the lock holder, the status
// or the timestamp) and leaves an unchanged row alone; a changed row is
// written in full and waits for the batch's Redisplay. File-type icons join
// the image list on first use.
//
// Gestures: a double click runs the clicked image's command or the
// document's default one; the first cell is renamed in place through the
// controller's Properties path (the cell keeps its text); the row menu's
// items are enabled and run as the main window's commands of the same ids;
// selected rows are dragged by capturing the
// mouse (the filter tree takes screen points) onto a folder, or onto
// another running client's window. Tab moves to the filter tree.
//
// Columns: 17, or 18 with the timestamp column ("Main Window Settings" /
// "Show Timestamp Column" exactly "true", read once), each at least as wide
// as its title; the layout is "Document Type Settings" / "Document List".
// The row menu is menu 40. The list keeps a selection generation, which the
// controller's enable words are kept by.
#include "ui/documents/pane/doc_filter_state_data.h"
#include "ui/documents/ports/document_row_data.h"
#include "ui/shell/area_panes/area_list_view.h"

#include <QCursor>
#include <QHash>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <string>

class QLabel;

namespace vc::documents {

class DocumentsPaneHost;

class CDocListView : public shell::CAreaListView
{
    Q_OBJECT

public:
    explicit CDocListView(QWidget* parent = nullptr);
    ~CDocListView() override;

    void SetHost(DocumentsPaneHost* host);
    bool HasTimestampColumn() const { return timestamp_column_; }

    // --- rows ---
    void FillRow(const DocumentRowData& row);

    void GetToolTipText(int row, int column, QString& text) override;

    // --- dragging (screen points) ---
    bool BeginDrag();
    void DragMoveTo(const QPoint& screen_point);
    void DropAt(const QPoint& screen_point);
    // Releases the capture, which ends the drag.
    void ReleaseCapture();
    bool IsDragging() const { return dragging_; }
    Qt::CursorShape DragCursor() const { return drag_cursor_; }
    // The drag image's window while dragging, else null.
    QLabel* DragImage() const;
    // The image of the selected rows of the page, clipped to the first
    // column; null with no selected row there.
    QPixmap BuildDragImage() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnRowDoubleClick(const QModelIndex& index) override;
    void OnSelectionChanged() override;

private:
    CDocListView(bool timestamp_column, QWidget* parent);
    bool OnBeginLabelEdit(int row);
    void OnEndLabelEdit(const std::optional<QString>& text);
    bool OnDragInput(QEvent* event);
    void OnCaptureLost();
    void SetDragCursor(Qt::CursorShape shape);
    int NameImage(const QString& name);
    int NewNameImage(const QString& name);
    // The type text of the name's extension, worked out once per extension.
    const std::string& TypeText(const QString& name);

    DocumentsPaneHost* host_ = nullptr;
    QHash<QString, std::string> type_texts_;
    QHash<QString, int> name_images_;
    std::string name_text_;
    std::string folder_text_;
    std::string access_text_;
    std::string modifier_text_;
    const bool timestamp_column_;

    bool dragging_ = false;
    QPointer<QLabel> drag_image_;
    Qt::CursorShape drag_cursor_ = Qt::ArrowCursor;
    QPoint press_point_;
    bool press_on_row_ = false;
};

} // namespace vc::documents
