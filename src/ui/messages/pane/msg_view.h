#pragma once
// The messages pane of the list host: the search form in the top row, and
// below it the message list over the shown message (its header above its
// body). Only the bar between the list and the message moves by hand; the
// search row is 0 (hidden), the basic share of the form's designed height
// or the whole of it, and the header keeps 53 pixels.
//
// An area list pane: it writes rows and the shown message for the
// controller (MessagePaneView) and answers the list host's filter state
// through the list. The list's share of the room under the search row is remembered
// twice in the profile ("Message Type Settings"): "Splitter Ratio" while
// the search form is hidden and "Search Splitter Ratio" while it is shown;
// a stored value outside 0 to 1 counts as 0.5.
//
// Tab moves from the list to the body and from the body to the filter tree;
// Shift+Tab goes back (from the list to the tree).
//
// Fatal (our own misuse): a missing host, a search form without a positive
// designed height.
#include "ui/messages/pane/msg_search_form.h"
#include "ui/messages/ports/message_pane_view.h"
#include "ui/shell/area_panes/area_list_pane.h"

#include <memory>

class CFlatSplitterWnd;
class CFrozenSplitterWnd;

namespace vc::messages {

class CMsgEditView;
class CMsgHeaderView;
class CMsgListView;
class MessagesPaneHost;

class CMsgView : public shell::CAreaListPane, public MessagePaneView, public MsgSearchFormHost
{
    Q_OBJECT

public:
    static constexpr int kHeaderHeight = 53;
    static constexpr int kMinimumRow = 10;

    explicit CMsgView(QWidget* parent = nullptr);
    ~CMsgView() override;

    // Sizes the search form and builds the list's columns, the header and
    // the form's controls.
    void InitializeView();
    // The host outlives the pane. Lays the rows out from the stored ratio,
    // hides the pane and the search form; the list host shows the pane later.
    void Initialize(MessagesPaneHost* host);

    // visibility: 0 hide, 1 show, 2 keep, 3 toggle; layout: 0 basic,
    // 1 advanced, 2 keep, 3 toggle.
    void ShowSearchForm(int visibility, int layout) override;
    // Empties the list, the header and the body, and resets the search form.
    void ClearViews();
    void ShowMessage(bool show_attachment_button, std::int64_t id, const QString& sender,
                     const QString& recipients, const QString& subject, bool content_local,
                     const QString& body);

    CMsgListView& ListView() const { return *list_; }
    CMsgHeaderView& HeaderView() const { return *header_; }
    CMsgEditView& BodyView() const { return *body_; }
    MsgSearchForm& SearchForm() const { return *search_; }
    CFlatSplitterWnd& InnerSplitter() const { return *inner_; }
    CFrozenSplitterWnd& MessageSplitter() const { return *innermost_; }
    // The search row's height now (0 while hidden).
    int SearchRowHeight() const { return search_row_height_; }
    bool IsSearchFormShown() const { return search_row_height_ > 0; }
    // The list's share of the room under the search row.
    double ListRatio() const { return ratio_; }

    // --- AreaPane ---
    void ClearList() override;

    // --- MessagePaneView ---
    bool IsOnDemand() const override { return true; }
    void InitList(const Ids& ids) override;
    void SetRowOnDemand(std::int64_t id, std::int64_t create_time) override;
    void FillRow(const MessageRowData& row) override;
    bool HasRow(std::int64_t id) const override;
    void SelectAllRows() override;
    std::int64_t ShownMessage() const override;
    void FillHeaderView(const MessageHeaderData& header) override;
    void ClearHeaderView() override;
    void SetText(const QString& text) override;
    void ClearTextView() override;
    bool TextViewHasFocus() const override;
    void SelectAllText() override;
    void ShowSearchForm(bool show) override;
    void SelectOnlyRow(std::int64_t id) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CMsgView(CMsgListView* list, QWidget* parent);
    void ApplyRows();
    void SaveRatio() const;

    CFrozenSplitterWnd* outer_;
    CFlatSplitterWnd* inner_;
    CFrozenSplitterWnd* innermost_;
    std::unique_ptr<MsgSearchForm> search_;
    CMsgListView* list_;
    CMsgHeaderView* header_;
    CMsgEditView* body_;
    MessagesPaneHost* host_ = nullptr;
    // What the rows keep through resizes (the splitters would share new
    // room out among their rows).
    int search_row_height_ = 0;
    double ratio_ = 0.5;
};

} // namespace vc::messages
