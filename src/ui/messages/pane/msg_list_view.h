#pragma once
// The message list: one row per message of the chosen filter, written by the
// messages controller and handed back to it for every gesture. The pane
// decides nothing about messages.
//
// Rows: SetRowIDs makes one empty row per message and the controller fills
// a row when the list is about to display it (or sort by a column that
// needs its cells); SetMessageRow writes a whole row. An unread row is bold;
// the subject's picture tells replied and forwarded, else unread or read;
// the flag column shows the flag's colour.
//
// Gestures: a double click on a flag runs Flag for the selection, any other
// the controller's double-click action; the row menu (47) runs the main
// window's message commands; a change of the selection posts the list its
// message 3025, whose handling asks the controller for the preview.
//
// Columns: six, sorted on the subject descending with the date sent second;
// the layout ("Message Type Settings" / "Message List") is loaded after the
// columns and saved when the view goes.
//
// A filter state of another area is our own misuse (fatal "mismatched filter
// and filter state").
#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/listview/vellum_list_view.h"
#include "ui/components/messages/window_message_target.h"
#include "ui/messages/pane/msg_filter_state_data.h"
#include "ui/messages/ports/message_pane_view.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class OwMenu;

namespace vc::messages {

class MessagesPaneHost;

class CMsgListView : public CVellumListView
{
    Q_OBJECT

public:
    using Ids = std::vector<std::int64_t>;
    // Shows the row menu at a screen point (tests record instead).
    using MenuTracker = std::function<void(OwMenu& menu, const QPoint& screen_point)>;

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

    void SetHost(MessagesPaneHost* host) { host_ = host; }
    // Defines the columns and loads the saved layout (once).
    void InitColumns();

    static std::int32_t SubjectImage(bool unread, bool replied, bool forwarded);
    // kImageNone for no flag and for a value outside 1 to 5.
    static std::int32_t FlagImage(std::uint32_t flag);

    // --- rows ---
    // The rows become the ids, in that order, each empty until displayed.
    void SetRowIDs(const Ids& ids);
    // Registers the message's row (made when absent) for filling when shown.
    void SetRowOnDemand(std::int64_t id, std::int64_t create_time);
    // Writes the message's row, made when absent.
    void SetMessageRow(const MessageRowData& row);
    void EmptyList();
    void DeleteRowOf(std::int64_t id);
    int FindRowOf(std::int64_t id) const;

    // --- selection ---
    void GetSelectedObjectIDs(Ids& ids) const;
    int SelectedCount() const;
    // Selects the rows of the ids that have one; the first gets the focus.
    void SelectRows(const Ids& ids);
    void SelectAllRows();

    void GetToolTipText(int row, int column, QString& text) override;
    std::unique_ptr<MsgFilterStateData> GetFilterStateData() const;
    void SetFilterStateData(const shell::FilterStateData& state);

    // --- the row menu ---
    // The menu with its items, pictures and default item; its items are
    // enabled by the host as it is about to show.
    std::unique_ptr<OwMenu> MakeMessageMenu();
    // Where the menu key opens the menu, in screen coordinates.
    QPoint KeyboardMenuPoint() const;
    void SetMenuTracker(MenuTracker tracker) { menu_tracker_ = std::move(tracker); }

    const VellumcrestImageList& Images() const { return images_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    static void RefreshRow(std::uint64_t user_data, void* context);
    void OnDoubleClick(const QModelIndex& index);
    void ShowMessageMenu(const QPoint& screen_point);
    bool OnContextMenu(QObject* watched, QEvent* event);

    MessagesPaneHost* host_ = nullptr;
    VellumcrestImageList images_{0};
    bool columns_defined_ = false;
    // While the list fills a row it is about to paint: the cells change
    // quietly, as the list is in the middle of its own update.
    bool refreshing_row_ = false;
    MenuTracker menu_tracker_;
    WindowMessageTarget target_{this};
};

} // namespace vc::messages
