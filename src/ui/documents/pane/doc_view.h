#pragma once
// The documents pane of the list host: a splitter with the search form in
// its first row and the documents list in its second. The first row starts
// collapsed (height 0, its handle hidden while it is 0); the controller
// shows it for the Search filter. An area list pane: it writes rows and
// reads the selection for the controller (DocumentPaneView) and answers the
// list host's questions (label editing, filter state) through the list.
//
// A missing host, or sizes that are not positive, are our own misuse (fatal).
#include "ui/documents/ports/document_pane_view.h"
#include "ui/shell/area_panes/area_list_pane.h"

class CFlatSplitterWnd;

namespace vc::documents {

class CDocListView;
class CDocSearchView;
class DocumentsPaneHost;

class CDocView : public shell::CAreaListPane, public DocumentPaneView
{
    Q_OBJECT

public:
    static constexpr double kBasicRatio = 0.546;

    explicit CDocView(QWidget* parent = nullptr);
    ~CDocView() override;

    // Builds the rows: the form (sizes, fixed choices) and the list's columns.
    void InitializeView();
    // The host outlives the pane. Hides the pane, collapses the search row
    // and lays the form out basic; the shell shows the pane later.
    void Initialize(DocumentsPaneHost* host);
    // A rename is open in the list, or the keyboard focus is in the form.
    bool HasFocus() const;

    CFlatSplitterWnd& Splitter() const { return *splitter_; }
    CDocSearchView& SearchView() const { return *search_; }
    CDocListView& ListView() const { return *list_; }
    // The search row's height now (0 while collapsed).
    int SearchRowHeight() const;

    // --- DocumentPaneView ---
    void FillRow(const DocumentRowData& row) override;
    int FindRow(std::int64_t id) const override;
    void GetRowObjectIDs(Ids& ids) const override;
    std::int64_t GetSelectedRowUserData() const override;
    void SelectRows(const Ids& ids) override;
    std::optional<std::uint64_t> SelectionGeneration() const override;
    void FillUserChoiceCombo() override;
    int SearchPanelHeight() const override;
    void ShowSearchPanel() override;
    void HideSearchPanel() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CDocView(CDocListView* list, QWidget* parent);
    void SetSearchRowHeight(int height);
    // Gives the search row its height and the list the rest.
    void ApplySearchRowHeight();
    void SyncHandle();

    CFlatSplitterWnd* splitter_;
    CDocSearchView* search_;
    CDocListView* list_;
    DocumentsPaneHost* host_ = nullptr;
    // What the search row keeps through resizes (the splitter would share
    // new room out between the rows).
    int search_row_height_ = 0;
};

} // namespace vc::documents
