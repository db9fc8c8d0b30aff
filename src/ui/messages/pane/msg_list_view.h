#pragma once
// The message list (an area list view): one row per message of the chosen
// filter, written by the messages controller and handed back to it for
// every gesture. The pane decides nothing about messages.
//
// Rows: SetRowIDs makes one empty row per message and the controller fills
// a row when the list is about to display it (or sort by a column that
// needs its cells: only the stale rows); SetMessageRow writes a whole row.
// An unread row is bold; the subject's picture tells replied and forwarded,
// else unread or read; the flag column shows the flag's colour.
//
// Gestures: a double click on a flag runs Flag for the selection, any other
// the controller's double-click action; the row menu (47) runs the main
// window's message commands; a change of the selection posts the list its
// message 3025, whose handling asks the controller for the preview.
//
// Columns: six, sorted on the subject descending with the date sent second;
// the layout is "Message Type Settings" / "Message List". The menu key
// without a selection does nothing; Tab is the pane's. SelectRows changes
// the selection in one step, so one preview follows.
//
// A filter state of another area is our own misuse (fatal "mismatched filter
// and filter state").
#include "ui/components/messages/window_message_target.h"
#include "ui/messages/pane/msg_filter_state_data.h"
#include "ui/messages/ports/message_pane_view.h"
#include "ui/shell/area_panes/area_list_view.h"

#include <cstdint>

namespace vc::messages {

class MessagesPaneHost;

class CMsgListView : public shell::CAreaListView
{
    Q_OBJECT

public:
    enum Column : int {
        kColSubject = 0,
        kColFlag = 1,
        kColSender = 2,
        kColRecipients = 3,
        kColDateSent = 4,
        kColTotalSize = 5,
        kColumnCount = 6,
    };
    // Indexes into the program's image strip.
    enum Image : std::int32_t {
        kImageNone = -1,
        kImageRead = 18,
        kImageReplied = 19,
        kImageForwarded = 20,
        kImageRepliedAndForwarded = 22,
        kImageFirstFlag = 23, // flag 1 (red); flag 5 (yellow) is 27
        kImageUnread = 28,
    };
    // Posted to the list by itself when a row's selection changes.
    static constexpr std::uint32_t kSelectionChangedMessage = 3025;

    explicit CMsgListView(QWidget* parent = nullptr);
    ~CMsgListView() override;

    void SetHost(MessagesPaneHost* host);

    static std::int32_t SubjectImage(bool unread, bool replied, bool forwarded);
    // kImageNone for no flag and for a value outside 1 to 5.
    static std::int32_t FlagImage(std::uint32_t flag);

    // Writes the message's row, made when absent.
    void SetMessageRow(const MessageRowData& row);

    void GetToolTipText(int row, int column, QString& text) override;

protected:
    void customEvent(QEvent* event) override;
    void OnRowDoubleClick(const QModelIndex& index) override;
    void OnSelectionChanged() override;
    void FillRowOnDemand(std::int64_t id) override;

private:
    MessagesPaneHost* host_ = nullptr;
    WindowMessageTarget target_{this};
};

} // namespace vc::messages
