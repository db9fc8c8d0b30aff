/*
 * Fills a widget with one list control and turns a bit mask of extra styles into the list's
 * selection, editing and header settings. Both constructors end in the same set-up, which also
 * hands the list a callback for row tooltips. That callback asks the view, which lets the derived
 * class compose the text.
 */
#include "ui/components/listview/vellum_list_view.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/header/flat_header_ctrl.h"

#include <QVBoxLayout>

CVellumListView::CVellumListView(unsigned extra_styles, QWidget* parent)
    : QWidget(parent), extra_styles_(extra_styles), list_(new CVellumListCtrl(this))
{
    ApplyStyles();
}

CVellumListView::CVellumListView(unsigned extra_styles, const Clock& clock, QWidget* parent)
    : QWidget(parent), extra_styles_(extra_styles), list_(new CVellumListCtrl(clock, this))
{
    ApplyStyles();
}

CVellumListView::~CVellumListView() = default;

void CVellumListView::ApplyStyles()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(list_);
    setFocusProxy(list_);
    list_->setFocusPolicy(Qt::StrongFocus);

    if (extra_styles_ & ListStyleSingleSelection)
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
    if (extra_styles_ & ListStyleEditLabels) {
        list_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
        list_->SetLabelEditing(true);
    } else {
        list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    if (extra_styles_ & ListStyleNoSortHeader)
        list_->FlatHeader()->setSectionsClickable(false);

    // Called once construction is over, this reaches the derived view's GetToolTipText; during the
    // base constructor the virtual call would end in the fatal one.
    list_->SetToolTipSource([this](int row, int column) { return OnToolTipNeedText(row, column); });
}

void CVellumListView::GetToolTipText(int /*row*/, int /*column*/, QString& /*text*/)
{
    VC_FATAL("CVellumListView::GetToolTipText");
}

QString CVellumListView::OnToolTipNeedText(int row, int column)
{
    if (!isActiveWindow())
        return {};
    // Cleared first, so that an override which leaves the text alone gives an empty tooltip and
    // not the previous row's.
    tool_tip_text_.clear();
    GetToolTipText(row, column, tool_tip_text_);
    return tool_tip_text_;
}
