#pragma once
// The documents list: one row per document of the chosen filter, written by
// the documents controller (FillRow) and handed back to it for every gesture.
// The pane decides nothing about documents.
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
// "Show Timestamp Column" exactly "true", read once); the layout
// ("Document Type Settings" / "Document List") is loaded after the columns
// and saved when the view goes.
#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/listview/vellum_list_view.h"
#include "ui/documents/pane/doc_filter_state_data.h"
#include "ui/documents/ports/document_row_data.h"

#include <QCursor>
#include <QHash>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OwMenu;
class QLabel;

namespace vc::documents {

class DocumentsPaneHost;

class CDocListView : public CVellumListView
{
    Q_OBJECT

public:
    using Ids = std::vector<std::int64_t>;
    // Shows the row menu at a screen point (tests record instead).
    using MenuTracker = std::function<void(OwMenu& menu, const QPoint& screen_point)>;

    explicit CDocListView(QWidget* parent = nullptr);
    ~CDocListView() override;

    void SetHost(DocumentsPaneHost* host) { host_ = host; }
    bool HasTimestampColumn() const { return timestamp_column_; }
    // Defines the columns and loads the saved layout (once).
    void InitColumns();

    // --- rows ---
    void FillRow(const DocumentRowData& row);
    void EmptyList();
    void DeleteRowOf(std::int64_t id);
    int FindRowOf(std::int64_t id) const;
    void GetSelectedObjectIDs(Ids& ids) const;
    std::int64_t GetSelectedRowUserData() const;
    int SelectedCount() const;
    void SelectRows(const Ids& ids);
    // Changes on every change of the selection or of the rows (filled,
    // deleted, emptied, moved); no two lists share a value.
    std::uint64_t SelectionGeneration() const { return selection_generation_; }

    void GetToolTipText(int row, int column, QString& text) override;
    std::unique_ptr<DocFilterStateData> GetFilterStateData() const;
    void SetFilterStateData(const shell::FilterStateData& state);
    bool IsLabelEditing() const;

    // --- the row menu ---
    // The menu with its items, pictures and default item; each of its menus
    // has the host enable its items as it is about to show.
    std::unique_ptr<OwMenu> MakeDocumentMenu();
    // Where the menu key opens the menu, in screen coordinates.
    QPoint KeyboardMenuPoint() const;
    void SetMenuTracker(MenuTracker tracker) { menu_tracker_ = std::move(tracker); }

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

    const VellumcrestImageList& Images() const { return images_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnDoubleClick(const QModelIndex& index);
    bool OnBeginLabelEdit(int row);
    void OnEndLabelEdit(const std::optional<QString>& text);
    void ShowDocumentMenu(const QPoint& screen_point);
    bool OnContextMenu(QObject* watched, QEvent* event);
    bool OnDragInput(QEvent* event);
    void OnCaptureLost();
    void SetDragCursor(Qt::CursorShape shape);
    void SyncImageList();
    int NameImage(const QString& name);
    int NewNameImage(const QString& name);
    // The type text of the name's extension, worked out once per extension.
    const std::string& TypeText(const QString& name);
    void NoteSelectionChange();

    DocumentsPaneHost* host_ = nullptr;
    VellumcrestImageList images_{0};
    int images_in_list_ = 0;
    QHash<QString, std::string> type_texts_;
    QHash<QString, int> name_images_;
    std::string name_text_;
    std::string folder_text_;
    std::string access_text_;
    std::string modifier_text_;
    const bool timestamp_column_;
    bool columns_defined_ = false;
    MenuTracker menu_tracker_;

    bool dragging_ = false;
    QPointer<QLabel> drag_image_;
    Qt::CursorShape drag_cursor_ = Qt::ArrowCursor;
    QPoint press_point_;
    bool press_on_row_ = false;
    std::uint64_t selection_generation_ = 0;
    // SelectedCount's last answer and the generation it was counted at.
    mutable std::optional<std::uint64_t> counted_generation_;
    mutable int counted_selection_ = 0;
};

} // namespace vc::documents
