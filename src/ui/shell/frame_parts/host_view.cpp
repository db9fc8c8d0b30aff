/*
 * Nests a horizontal splitter in this vertical one and keeps the row split as a ratio, from which
 * pixel sizes are computed again after a resize or when the log pane returns. InitializeViews must
 * come first, then Initialize, which reads the profile; until then ShowStatusWindow refuses and
 * drags are not recorded. The session calls fill and empty the panes, and the destructor writes
 * the settings back.
 */
#include "ui/shell/frame_parts/host_view.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/cell_pictures/cell_picture_store.h"
#include "ui/components/profile/profile.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <algorithm>

namespace vc::shell {

namespace {

const QString kSection = QStringLiteral("Main Window Settings");
const QString kColumnRatio = QStringLiteral("Column Splitter Ratio");
const QString kRowRatio = QStringLiteral("Row Splitter Ratio");
const QString kStatusWindowVisible = QStringLiteral("Status Window Visible");

// Text that is no number reads as 0, as a C conversion would.
double ReadRatio(const QString& entry, const QString& fallback)
{
    bool ok = false;
    const double value = Profile().GetProfileString(kSection, entry, fallback).trimmed().toDouble(&ok);
    // 0 passes InUnitRange, so unreadable text gives the first pane its minimum size, not the
    // default share.
    return ok ? value : 0.0;
}

bool InUnitRange(double ratio)
{
    // A stored "nan" fails both comparisons and so counts as out of range.
    return ratio >= 0.0 && ratio <= 1.0;
}

// The first pane's share of the total, at least least_first, each pane keeping the minimum.
QList<int> SplitSizes(int total, double ratio, int least_first = 0)
{
    // With a total of 1000, a ratio of 0.2 and a least_first of 260 the result is {260, 740}; a
    // ratio of 0.999 gives {990, 10}. The minimum is applied last, so even a total too small for
    // two panes yields 10 for each.
    int first = std::max(static_cast<int>(total * ratio), least_first);
    first = std::max(CHostView::kMinimumPane, std::min(first, total - CHostView::kMinimumPane));
    return {first, std::max(CHostView::kMinimumPane, total - first)};
}

} // namespace

CHostView::CHostView(QWidget* parent) : CFlatSplitterWnd(Qt::Vertical, parent)
{
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, [this] {
        // Only the user moves the bar; programmatic sizes do not signal.
        if (initialized_ && status_window_visible_ && ClientHeight() > 0)
            row_ratio_ = static_cast<double>(sizes().value(0)) / ClientHeight();
    });
}

CHostView::~CHostView()
{
    // Must run here, while the child panes still exist to be measured; the base class deletes them
    // afterwards.
    SaveSettings();
}

void CHostView::InitializeViews(CHostTreeView* tree, CHostListView* list)
{
    if (tree == nullptr || list == nullptr || columns_ != nullptr)
        VC_FATAL("CHostView::InitializeViews");
    columns_ = new CFlatSplitterWnd(Qt::Horizontal, this);
    columns_->setChildrenCollapsible(false);
    tree_ = tree;
    list_ = list;
    columns_->addWidget(tree_);
    columns_->addWidget(list_);
    log_ = new CHostLogView(this);
    // The first widget added is the upper row, which sizes().value(0) refers to throughout.
    addWidget(columns_);
    addWidget(log_);
    // The panes' own size hints would override the stored proportions.
    for (QWidget* pane : {static_cast<QWidget*>(columns_), static_cast<QWidget*>(log_)})
        pane->setMinimumHeight(kMinimumPane);
    for (QWidget* pane : {static_cast<QWidget*>(tree_), static_cast<QWidget*>(list_)})
        pane->setMinimumWidth(kMinimumPane);
    setFocusProxy(tree_);
}

void CHostView::Initialize(CCentralInterface* central, const std::function<void(bool)>& show_status_window)
{
    if (central == nullptr || columns_ == nullptr)
        VC_FATAL("CHostView::Initialize");
    // A stored proportion is followed even if it cuts the labels. One outside the range still
    // counts as stored, so it becomes 0.2 without the least width for labels.
    const bool column_ratio_stored = !Profile().GetProfileString(kSection, kColumnRatio).isEmpty();
    // An empty entry is no proportion at all, as a missing one.
    double column_ratio = column_ratio_stored ? ReadRatio(kColumnRatio, {}) : kDefaultColumnRatio;
    if (!InUnitRange(column_ratio))
        column_ratio = kDefaultColumnRatio;
    row_ratio_ = ReadRatio(kRowRatio, QStringLiteral("0.80"));
    if (!InUnitRange(row_ratio_))
        row_ratio_ = kOutOfRangeRowRatio;

    ApplyRowRatio();
    const int width = std::max(columns_->width() - columns_->handleWidth(), 2 * kMinimumPane);
    columns_->setSizes(
        SplitSizes(width, column_ratio, column_ratio_stored ? 0 : LeastDefaultTreeWidth(width)));

    // Marks the settings as loaded: without it SaveSettings writes nothing, so a view that was
    // never initialised cannot overwrite the stored values.
    central_ = central;
    // Set before the visibility is applied, because ShowStatusWindow does nothing while this is
    // false.
    initialized_ = true;
    const bool visible = Profile().GetProfileInt(kSection, kStatusWindowVisible, 1) != 0;
    if (show_status_window)
        show_status_window(visible);
    else
        ShowStatusWindow(visible);
}

// With labels 180 wide, a width of 600 gives 180, more than the 120 of the default ratio; a width
// of 300 gives only 150, the half.
int CHostView::LeastDefaultTreeWidth(int width) const
{
    // Until the user sets a proportion, a narrow window still shows the
    // filters' labels whole, giving the tree at most half the width.
    return std::min(static_cast<int>(width * kMostDefaultTreeShare), tree_->FilterLabelsWidth());
}

// Asks isVisibleTo rather than isVisible, so that the answer is right even while the main window
// itself is not shown.
int CHostView::ClientHeight() const
{
    // The handle between the rows takes its own pixels.
    return height() - (log_ != nullptr && log_->isVisibleTo(this) ? handleWidth() : 0);
}

void CHostView::ApplyRowRatio()
{
    setSizes(SplitSizes(std::max(ClientHeight(), 2 * kMinimumPane), row_ratio_));
}

bool CHostView::ShowStatusWindow(bool show)
{
    if (!initialized_)
        return false;
    if (show) {
        // Shown before the ratio is applied, since ClientHeight subtracts the handle only for a
        // visible log pane.
        log_->show();
        ApplyRowRatio();
    } else {
        // Read before hiding, because afterwards the upper row takes the whole height and the
        // user's split is lost.
        if (status_window_visible_ && log_->isVisibleTo(this) && ClientHeight() > 0)
            row_ratio_ = static_cast<double>(sizes().value(0)) / ClientHeight();
        log_->hide();
    }
    status_window_visible_ = show;
    return true;
}

void CHostView::resizeEvent(QResizeEvent* event)
{
    CFlatSplitterWnd::resizeEvent(event);
    // Replaces the sizes the base class chose. The ratio itself is not changed here, so rounding
    // does not add up over many resizes.
    if (initialized_ && status_window_visible_)
        ApplyRowRatio();
}

bool CHostView::IsLabelEditing() const
{
    // The list is asked only when the tree is not editing, and it must then have an active type.
    return (tree_ != nullptr && tree_->IsLabelEditing()) || (list_ != nullptr && list_->IsLabelEditing());
}

void CHostView::OnSessionStart()
{
    if (tree_ != nullptr)
        tree_->AddAllFilters();
    if (list_ != nullptr) {
        list_->Pane(AreaType::Users).ClearList();
        list_->Pane(AreaType::Backup).ClearList();
    }
}

void CHostView::OnSessionEnd()
{
    if (tree_ != nullptr)
        tree_->ClearTree();
    if (list_ != nullptr) {
        list_->Pane(AreaType::Users).ClearList();
        list_->Pane(AreaType::Backup).ClearList();
    }
    if (log_ != nullptr)
        log_->clear();
    // The lists' and the log's rows drawn during the session go with it.
    ForgetCellPictures();
}

void CHostView::PostLogLine(const std::optional<QString>& text,
                            const std::optional<QStringList>& details) const
{
    // Before InitializeViews log_ is null and the line is dropped.
    CHostLogView::PostLogLine(text, details, log_);
}

void CHostView::SaveSettings() const
{
    if (central_ == nullptr)
        return;
    Profile profile;
    // The column ratio is not tracked while running but measured now: a tree 250 wide in a view of
    // 1000 is stored as 0.2500.
    if (width() > 0)
        profile.WriteProfileString(kSection, kColumnRatio,
                                   QString::asprintf("%.4f", static_cast<double>(tree_->width()) / width()));
    // With the log pane hidden the sizes say nothing about the split, so the stored row ratio is
    // left as it is.
    if (status_window_visible_ && ClientHeight() > 0)
        profile.WriteProfileString(
            kSection, kRowRatio,
            QString::asprintf("%.4f", static_cast<double>(sizes().value(0)) / ClientHeight()));
    profile.WriteProfileInt(kSection, kStatusWindowVisible, status_window_visible_ ? 1 : 0);
}

} // namespace vc::shell
