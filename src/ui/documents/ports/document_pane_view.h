#pragma once
// The documents pane as the documents controller writes it: the rows of the
// list (filled one document at a time, redrawn once per batch; the rows and
// selection every area's pane answers are ListPaneView's), the selection,
// and the search panel above the list with its remembered height.
// The pane implements it; NullDocumentPaneView answers for a controller
// without a pane (nothing listed, nothing selected).
#include "ui/documents/ports/document_row_data.h"
#include "ui/shell/ports/list_pane_view.h"

#include <cstdint>
#include <optional>

class DocumentPaneView : public virtual ListPaneView
{
public:
    // --- rows ---
    // Adds the document's row or updates it; an unchanged row is left alone.
    virtual void FillRow(const DocumentRowData& row) = 0;
    // The row of the document, -1 none.
    virtual int FindRow(std::int64_t id) const = 0;
    // The documents of every row, in the order the rows show. A view that
    // lists nothing answers none.
    virtual void GetRowObjectIDs(Ids& ids) const { ids.clear(); }

    // --- selection ---
    // The first selected row's document, 0 none.
    virtual std::int64_t GetSelectedRowUserData() const = 0;
    // Selects the rows of the ids that are listed (others are skipped), the
    // first of them focused and taken as the mark of later range selections;
    // the rows selected before are cleared.
    virtual void SelectRows(const Ids& ids) = 0;
    // A number that changes whenever the selected documents may have
    // changed: the selection, or the rows under it (filled, deleted,
    // emptied). None when the view cannot tell; nothing worked out from the
    // selection is then kept from one question to the next.
    virtual std::optional<std::uint64_t> SelectionGeneration() const { return std::nullopt; }

    // --- search panel ---
    // Resets the search criteria and refills the choice of users.
    virtual void FillUserChoiceCombo() = 0;
    // The height the panel takes when shown: the form's full height in its
    // advanced layout, its basic share of it otherwise.
    virtual int SearchPanelHeight() const = 0;
    virtual void ShowSearchPanel() = 0;
    virtual void HideSearchPanel() = 0;
};

class NullDocumentPaneView final : public DocumentPaneView
{
public:
    void EmptyList() override {}
    void FillRow(const DocumentRowData& /*row*/) override {}
    void DeleteRow(std::int64_t /*id*/) override {}
    int FindRow(std::int64_t /*id*/) const override { return -1; }
    int RowCount() const override { return 0; }
    void Redisplay() override {}
    void EnsureObjectVisible(std::int64_t /*id*/) override {}
    void GetSelectedObjectIDs(Ids& ids) const override { ids.clear(); }
    std::int64_t GetSelectedRowUserData() const override { return 0; }
    int SelectedCount() const override { return 0; }
    void SelectRows(const Ids& /*ids*/) override {}
    void FillUserChoiceCombo() override {}
    int SearchPanelHeight() const override { return 0; }
    void ShowSearchPanel() override {}
    void HideSearchPanel() override {}
};
