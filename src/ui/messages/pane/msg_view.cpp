/*
 * Stacks three vertical splitters: outer_ holds the search row above the rest, inner_ the list
 * above the shown message, innermost_ the header above the body. Two values drive the layout,
 * search_row_height_ and ratio_, and ApplyRows turns them into splitter sizes whenever the pane is
 * resized or the search form changes. InitializeView prepares the child views, and Initialize then
 * connects the host and loads the stored ratio. The remaining methods mostly pass the controller's
 * calls on to the list, header or body.
 */
#include "ui/messages/pane/msg_view.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/profile/profile.h"
#include "ui/components/rich_edit/secure_rich_edit.h"
#include "ui/components/splitter/flat_splitter.h"
#include "ui/messages/pane/messages_pane_host.h"
#include "ui/messages/pane/msg_edit_view.h"
#include "ui/messages/pane/msg_header_view.h"
#include "ui/messages/pane/msg_list_view.h"

#include <QKeyEvent>
#include <QSplitterHandle>
#include <QVBoxLayout>

#include <cmath>

namespace vc::messages {

namespace {

const QString kSettingsSection = QStringLiteral("Message Type Settings");
const QString kRatioEntry = QStringLiteral("Splitter Ratio");
const QString kSearchRatioEntry = QStringLiteral("Search Splitter Ratio");

// Text that is no number, lies outside 0 to 1 or parses as NaN gives 0.5, since NaN fails both
// comparisons.
double ReadRatio(const QString& entry)
{
    bool ok = false;
    const double ratio =
        Profile().GetProfileString(kSettingsSection, entry, QStringLiteral("0.5")).toDouble(&ok);
    return ok && ratio >= 0.0 && ratio <= 1.0 ? ratio : 0.5;
}

// Starts at 1 because QSplitter keeps handle 0 hidden; two rows have their one usable bar at index
// 1.
void Freeze(CFrozenSplitterWnd& splitter)
{
    for (int i = 1; i < splitter.count(); ++i) {
        if (QSplitterHandle* handle = splitter.handle(i))
            handle->setEnabled(false);
    }
}

} // namespace

CMsgView::CMsgView(QWidget* parent) : CMsgView(new CMsgListView, parent) {}

// The public constructor delegates here so that the list exists before the base class receives it
// by reference.
CMsgView::CMsgView(CMsgListView* list, QWidget* parent)
    : shell::CAreaListPane(*list, parent), outer_(new CFrozenSplitterWnd(2, 1, this)), inner_(nullptr),
      innermost_(nullptr), list_(list), header_(nullptr), body_(nullptr)
{
    setObjectName(QStringLiteral("Messages"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(outer_);
    // QSplitter accepts a row size of 0 only for a collapsible child; otherwise the hidden search
    // row would spring back to its minimum height.
    outer_->setChildrenCollapsible(true);
    search_ = MakeMsgSearchForm(outer_);
    if (search_ == nullptr)
        VC_FATAL("CMsgView::InitializeView");
    outer_->SetPane(0, 0, &search_->Widget());
    inner_ = new CFlatSplitterWnd(Qt::Vertical);
    outer_->SetPane(1, 0, inner_);
    inner_->addWidget(list_);
    innermost_ = new CFrozenSplitterWnd(2, 1);
    inner_->addWidget(innermost_);
    header_ = new CMsgHeaderView;
    innermost_->SetPane(0, 0, header_);
    body_ = new CMsgEditView;
    innermost_->SetPane(1, 0, body_);
    innermost_->setChildrenCollapsible(true);
    Freeze(*outer_);
    Freeze(*innermost_);
    // QSplitter emits this when a bar is moved, not from setSizes, so ApplyRows does not feed its
    // own rounding back into ratio_. Sizes of 300 and 100 give 0.75.
    connect(inner_, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = inner_->sizes();
        const int room = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
        if (sizes.size() == 2 && room > 0)
            ratio_ = static_cast<double>(sizes.front()) / room;
    });
    list_->GetListCtrl().installEventFilter(this);
    body_->Edit().installEventFilter(this);
    setFocusProxy(&list_->GetListCtrl());
}

// Without a host the stored ratio was never read, and saving would overwrite it with the default
// 0.5. The child widgets are deleted later by the QWidget base, so they can still be reached here
// to take the filters off.
CMsgView::~CMsgView()
{
    if (host_ != nullptr)
        SaveRatio();
    list_->GetListCtrl().removeEventFilter(this);
    body_->Edit().removeEventFilter(this);
}

// The entry is chosen by the search row's current height, so this must run before
// search_row_height_ changes. Four decimals are kept: a third is stored as 0.3333.
void CMsgView::SaveRatio() const
{
    Profile().WriteProfileString(kSettingsSection, IsSearchFormShown() ? kSearchRatioEntry : kRatioEntry,
                                 QString::asprintf("%.4f", ratio_));
}

void CMsgView::InitializeView()
{
    const int designed = search_->DesignedHeight();
    if (designed <= 0)
        VC_FATAL("CMsgView::InitializeView");
    search_->SetSizes(designed, MsgSearchForm::kBasicRatio);
    list_->InitColumns();
    header_->Initialize();
    search_->InitControls();
}

void CMsgView::Initialize(MessagesPaneHost* host)
{
    if (host == nullptr)
        VC_FATAL("CMsgView::Initialize");
    host_ = host;
    list_->SetHost(host);
    search_->SetController(host->Controller());
    search_->SetHost(this);
    // Must come before ShowSearchForm, which first saves ratio_; otherwise the default 0.5 would
    // replace the user's stored value.
    ratio_ = ReadRatio(kRatioEntry);
    ApplyRows();
    hide();
    ShowSearchForm(0, 0);
}

// Saves the ratio of the state being left, works out the new visibility and layout, then loads the
// ratio of the state being entered. Keeping both (2, 2) returns before the profile is touched.
void CMsgView::ShowSearchForm(int visibility, int layout)
{
    if (visibility == 2 && layout == 2)
        return;
    const bool shown = IsSearchFormShown();
    SaveRatio();
    bool show = shown;
    if (visibility == 0 || visibility == 1)
        show = visibility == 1;
    else if (visibility == 3)
        show = !shown;
    // The layout is settled even when the form is being hidden, so it is already in place when the
    // form is next shown.
    bool advanced = search_->IsAdvanced();
    if (layout == 0 || layout == 1)
        advanced = layout == 1;
    else if (layout == 3)
        advanced = !advanced;
    // If the visibility stays the same, this reads back the value just saved, so a mere layout
    // change keeps the bar's position to four decimals.
    const double ratio = ReadRatio(show ? kSearchRatioEntry : kRatioEntry);
    const int designed = search_->DesignedHeight();
    if (designed <= 0)
        VC_FATAL("CMsgSearchView::GetSizes");
    // The basic height is cut down to whole pixels: a designed height of 240 gives 121.992, hence
    // 121.
    if (!show)
        search_row_height_ = 0;
    else if (advanced)
        search_row_height_ = designed;
    else
        search_row_height_ = static_cast<int>(designed * MsgSearchForm::kBasicRatio);
    search_->SetAdvanced(advanced);
    ratio_ = ratio;
    ApplyRows();
}

// Works from the outside in, each splitter dividing what the one around it leaves. With 600
// pixels, a search row of 121 and a bar of 4, 475 remain below; with the row hidden, all 600.
void CMsgView::ApplyRows()
{
    const int room = outer_->contentsRect().height();
    const int search_handle = search_row_height_ > 0 ? outer_->handleWidth() : 0;
    const int below = std::max(0, room - search_row_height_ - search_handle);
    outer_->setSizes({search_row_height_, below});
    // Each splitter's rows share what its frame and its bar leave.
    const int inner_room = std::max(0, below - 2 * inner_->frameWidth() - inner_->handleWidth());
    // An inner room of 400 at ratio 0.25 gives 100 to the list and 300 to the message. At ratio 1
    // the message still asks for 10; QSplitter then scales the sizes to fit, while ratio_ itself
    // stays unchanged.
    const int list = std::max(kMinimumRow, static_cast<int>(std::lround(inner_room * ratio_)));
    const int message = std::max(kMinimumRow, inner_room - list);
    inner_->setSizes({list, message});
    const int body = std::max(kMinimumRow, message - 2 * innermost_->frameWidth() - kHeaderHeight -
                                               innermost_->handleWidth());
    innermost_->setSizes({kHeaderHeight, body});
}

void CMsgView::resizeEvent(QResizeEvent* event)
{
    shell::CAreaListPane::resizeEvent(event);
    // ApplyRows measures outer_, so outer_ must have the pane's new size first.
    outer_->resize(size());
    ApplyRows();
}

void CMsgView::focusInEvent(QFocusEvent* event)
{
    shell::CAreaListPane::focusInEvent(event);
    list_->GetListCtrl().setFocus(Qt::OtherFocusReason);
}

// Handles Tab keys from the list control and the body's edit; everything else goes to the base
// class.
bool CMsgView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return shell::CAreaListPane::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
        return shell::CAreaListPane::eventFilter(watched, event);
    // Shift+Tab may arrive as Key_Backtab or as Key_Tab with the Shift modifier; both count as
    // going back.
    const bool back =
        key == Qt::Key_Backtab || (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier);
    const bool in_list = watched == &list_->GetListCtrl();
    if (in_list && !back) {
        body_->Edit().setFocus(Qt::TabFocusReason);
    } else if (!in_list && back) {
        // What remains after this branch is Shift+Tab in the list and Tab in the body, which both
        // lead to the filter tree.
        list_->GetListCtrl().setFocus(Qt::BacktabFocusReason);
    } else if (host_ != nullptr) {
        host_->FocusFilterTree();
    }
    // The key is consumed even without a host, so neither the edit nor Qt's own focus chain acts
    // on it.
    return true;
}

// Resets the form's criteria but leaves its visibility, its layout and the bar's position as they
// are.
void CMsgView::ClearViews()
{
    list_->EmptyList();
    header_->Clear();
    body_->Clear();
    search_->ResetForm();
}

void CMsgView::ShowMessage(bool show_attachment_button, std::int64_t id, const QString& sender,
                           const QString& recipients, const QString& subject, bool content_local,
                           const QString& body)
{
    header_->Set(show_attachment_button, id, sender, recipients, subject, content_local);
    body_->SetText(body);
}

// ---- AreaPane ----

void CMsgView::ClearList()
{
    ClearViews();
}

// ---- MessagePaneView ----

void CMsgView::InitList(const Ids& ids)
{
    list_->SetRowIDs(ids);
}

void CMsgView::SetRowOnDemand(std::int64_t id, std::int64_t create_time)
{
    list_->SetRowOnDemand(id, create_time);
}

void CMsgView::FillRow(const MessageRowData& row)
{
    list_->SetMessageRow(row);
}

bool CMsgView::HasRow(std::int64_t id) const
{
    return list_->FindRowOf(id) != -1;
}

void CMsgView::SelectAllRows()
{
    list_->SelectAllRows();
}

void CMsgView::SelectOnlyRow(std::int64_t id)
{
    // One selection change, so the preview follows the new row at once.
    list_->SelectRows({id});
}

// The header view alone holds the shown message's id, so ClearTextView leaves this answer as it
// was.
std::int64_t CMsgView::ShownMessage() const
{
    return header_->ShownMessage();
}

void CMsgView::FillHeaderView(const MessageHeaderData& header)
{
    header_->Set(header.attachments, header.id, header.sender, header.recipients, header.subject,
                 header.content_local);
}

void CMsgView::ClearHeaderView()
{
    header_->Clear();
}

void CMsgView::SetText(const QString& text)
{
    body_->SetText(text);
}

void CMsgView::ClearTextView()
{
    body_->Clear();
}

bool CMsgView::TextViewHasFocus() const
{
    return body_->TextHasFocus();
}

void CMsgView::SelectAllText()
{
    body_->SelectAllText();
}

// Passes 2 for the layout, so the form comes back basic or advanced as it was last set.
void CMsgView::ShowSearchForm(bool show)
{
    ShowSearchForm(show ? 1 : 0, 2);
}

} // namespace vc::messages
