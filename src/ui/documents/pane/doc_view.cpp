/*
 * Stacks the search form over the documents list in a vertical splitter and keeps the form's row
 * at a height of its own. InitializeView sizes the form and builds the list's columns, Initialize
 * hands both the host and collapses the row, and the controller's calls then pass through to the
 * form or the list. Showing, hiding and dragging set the wanted row height, and each resize
 * applies it again.
 */
#include "ui/documents/pane/doc_view.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/splitter/flat_splitter.h"
#include "ui/documents/pane/doc_list_view.h"
#include "ui/documents/pane/doc_search_view.h"
#include "ui/documents/pane/documents_pane_host.h"

#include <QSplitterHandle>
#include <QVBoxLayout>

namespace vc::documents {

CDocView::CDocView(QWidget* parent) : CDocView(new CDocListView, parent) {}

// The base class takes the list by reference, so the public constructor creates it first and
// delegates here. Form and list start without a parent; addWidget gives them to the splitter,
// which Qt deletes with the pane.
CDocView::CDocView(CDocListView* list, QWidget* parent)
    : shell::CAreaListPane(*list, parent), splitter_(new CFlatSplitterWnd(Qt::Vertical, this)),
      search_(new CDocSearchView), list_(list)
{
    setObjectName(QStringLiteral("Documents"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    splitter_->addWidget(search_);
    splitter_->addWidget(list_);
    // Lets the form's row shrink to 0; otherwise its minimum size would hold it open.
    splitter_->setChildrenCollapsible(true);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    search_->SetSplitter(splitter_);
    // setSizes does not emit this signal. Without storing the height here, the next resize would
    // undo the user's drag.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        search_row_height_ = SearchRowHeight();
        SyncHandle();
    });
}

CDocView::~CDocView() = default;

void CDocView::InitializeView()
{
    const int full_height = search_->Form()->height();
    if (full_height <= 0)
        VC_FATAL("CDocView::InitializeView");
    search_->SetSizes(full_height, kBasicRatio);
    search_->InitControls();
    list_->InitColumns();
}

void CDocView::Initialize(DocumentsPaneHost* host)
{
    if (host == nullptr)
        VC_FATAL("CDocView::Initialize");
    host_ = host;
    search_->SetHost(host);
    list_->SetHost(host);
    hide();
    SetSearchRowHeight(0);
    search_->SetAdvanced(false);
}

bool CDocView::HasFocus() const
{
    return list_->IsLabelEditing() || search_->HasFocus();
}

int CDocView::SearchRowHeight() const
{
    const QList<int> sizes = splitter_->sizes();
    return sizes.isEmpty() ? 0 : sizes.front();
}

void CDocView::SetSearchRowHeight(int height)
{
    search_row_height_ = std::max(0, height);
    ApplySearchRowHeight();
}

void CDocView::ApplySearchRowHeight()
{
    const int handle = search_row_height_ > 0 ? splitter_->handleWidth() : 0;
    // With an open handle of 6, a splitter 600 high and a row of 200 leave the list 394. At a
    // height of 150 the total is raised to 200, so the list gets 0, not a negative size.
    const int total = std::max(splitter_->height() - handle, search_row_height_);
    splitter_->setSizes({search_row_height_, total - search_row_height_});
    SyncHandle();
}

void CDocView::resizeEvent(QResizeEvent* event)
{
    shell::CAreaListPane::resizeEvent(event);
    // ApplySearchRowHeight measures the splitter, so the splitter takes the pane's new size first.
    splitter_->resize(size());
    ApplySearchRowHeight();
}

void CDocView::SyncHandle()
{
    // A collapsed row leaves no handle to drag it open by hand.
    const bool open = SearchRowHeight() > 0;
    splitter_->setHandleWidth(open ? CFlatSplitterWnd::kHandleWidth : 0);
    if (QSplitterHandle* handle = splitter_->handle(1))
        handle->setEnabled(open);
}

// ---- DocumentPaneView ----

void CDocView::FillRow(const DocumentRowData& row)
{
    list_->FillRow(row);
}

int CDocView::FindRow(std::int64_t id) const
{
    return list_->FindRowOf(id);
}

// Replaces what the caller's vector held; the ids follow the row order.
void CDocView::GetRowObjectIDs(Ids& ids) const
{
    const CVellumListCtrl& list = list_->GetListCtrl();
    ids.clear();
    ids.reserve(static_cast<std::size_t>(list.GetRowCount()));
    for (int row = 0; row < list.GetRowCount(); ++row)
        ids.push_back(static_cast<std::int64_t>(list.GetRowUserData(row)));
}

std::int64_t CDocView::GetSelectedRowUserData() const
{
    return list_->GetSelectedRowUserData();
}

void CDocView::SelectRows(const Ids& ids)
{
    list_->SelectRows(ids);
}

std::optional<std::uint64_t> CDocView::SelectionGeneration() const
{
    return list_->SelectionGeneration();
}

void CDocView::FillUserChoiceCombo()
{
    search_->FillUserChoiceCombo();
}

int CDocView::SearchPanelHeight() const
{
    return search_->LayoutHeight(search_->IsAdvanced());
}

// Hands the form its own mode back, so showing the panel does not switch between basic and
// advanced.
void CDocView::ShowSearchPanel()
{
    SetSearchRowHeight(SearchPanelHeight());
    search_->SetAdvanced(search_->IsAdvanced());
}

void CDocView::HideSearchPanel()
{
    SetSearchRowHeight(0);
    search_->SetAdvanced(search_->IsAdvanced());
}

} // namespace vc::documents
