#pragma once
// The messages pane as the messages controller writes it: the rows of the
// message list (filled at once, or registered for filling when shown; the
// rows and selection every area's pane answers are ListPaneView's), the
// selection, the header and text views of the shown message, and the search
// form above the list. The pane implements it; NullMessagePaneView answers
// for a controller without a pane (nothing listed, nothing selected).
#include "ui/shell/ports/list_pane_view.h"

#include <QString>

#include <cstdint>

// One row of the message list.
struct MessageRowData
{
    bool update = false;
    std::int64_t id = 0;
    QString sender;
    QString recipients;
    QString subject;
    std::int64_t create_time = 0;
    bool unread = false;
    bool replied = false;
    bool forwarded = false;
    std::uint32_t flag = 0;
    // The header and metadata size plus the versions' size, in bytes.
    std::uint64_t size = 0;
};

// The header view of the shown message.
struct MessageHeaderData
{
    bool attachments = false;
    std::int64_t id = 0;
    QString sender;
    QString recipients;
    QString subject;
    bool content_local = false;
};

class MessagePaneView : public virtual ListPaneView
{
public:
    // --- rows ---
    // Rows are made empty and filled only when they are displayed.
    virtual bool IsOnDemand() const = 0;
    // The list's rows become the ids, in that order, all still empty.
    virtual void InitList(const Ids& ids) = 0;
    // Registers the message for filling when its row is displayed.
    virtual void SetRowOnDemand(std::int64_t id, std::int64_t create_time) = 0;
    // Makes the message's row when it has none, then sets it.
    virtual void FillRow(const MessageRowData& row) = 0;
    virtual bool HasRow(std::int64_t id) const = 0;

    // --- selection ---
    // Every row selected, the first focused and the mark of range selections.
    virtual void SelectAllRows() = 0;

    // --- header and text views ---
    // The message the header view shows, 0 none.
    virtual std::int64_t ShownMessage() const = 0;
    virtual void FillHeaderView(const MessageHeaderData& header) = 0;
    virtual void ClearHeaderView() = 0;
    virtual void SetText(const QString& text) = 0;
    virtual void ClearTextView() = 0;
    virtual bool TextViewHasFocus() const = 0;
    virtual void SelectAllText() = 0;

    // --- search form ---
    virtual void ShowSearchForm(bool show) = 0;

    // --- a new message ---
    // Every selected row deselected, then the message's row, when listed,
    // selected and focused.
    virtual void SelectOnlyRow(std::int64_t /*id*/) {}
};

class NullMessagePaneView final : public MessagePaneView
{
public:
    void EmptyList() override {}
    bool IsOnDemand() const override { return false; }
    void InitList(const Ids& /*ids*/) override {}
    void SetRowOnDemand(std::int64_t /*id*/, std::int64_t /*create_time*/) override {}
    void FillRow(const MessageRowData& /*row*/) override {}
    void DeleteRow(std::int64_t /*id*/) override {}
    bool HasRow(std::int64_t /*id*/) const override { return false; }
    int RowCount() const override { return 0; }
    void Redisplay() override {}
    void EnsureObjectVisible(std::int64_t /*id*/) override {}
    void GetSelectedObjectIDs(Ids& ids) const override { ids.clear(); }
    int SelectedCount() const override { return 0; }
    void SelectAllRows() override {}
    std::int64_t ShownMessage() const override { return 0; }
    void FillHeaderView(const MessageHeaderData& /*header*/) override {}
    void ClearHeaderView() override {}
    void SetText(const QString& /*text*/) override {}
    void ClearTextView() override {}
    bool TextViewHasFocus() const override { return false; }
    void SelectAllText() override {}
    void ShowSearchForm(bool /*show*/) override {}
};
