#pragma once
// The top pane of a chat window: the chat's trust level with its shield, and
// the participants in the chat record's order, each with a presence image,
// full name and status text. A participant's image shows the presence of the
// status text, in its typing variant while a typing notice of theirs is the
// latest line from them, and the empty image once they left; after that
// nothing of theirs changes the row.
//
// Each column is as wide as its widest cell. The pane keeps every row's
// measured widths, so that an event measures its own row only: a chat with
// many participants takes each line, typing notice or status change at the
// cost of one row.
//
// Senders, departures and status changes come from other clients through the
// server, so a name without a row is dropped with a log line. A trust level
// other than 1, 2 or 3, a missing window and details that do not match the
// participants are our own mistakes and fatal.
#include "ui/chat/model/chat_orphan.h"
#include "ui/chat/model/chat_state_info.h"
#include "ui/chat/model/vellumcrest_chat.h"

#include <QHash>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class ChatPaneWindow;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// A participant's full name and presence, as the directory gave them.
struct ChatParticipantDetails
{
    std::string full_name;
    std::string status_text;
};

class CHeaderPane : public QWidget
{
public:
    static constexpr int kParticipantsLabelId = 1323;
    static constexpr int kParticipantsListId = 1322;
    static constexpr int kTrustLabelId = 1210;
    static constexpr int kTrustIconId = 1209;
    static constexpr int kTrustNameId = 1324;

    explicit CHeaderPane(QWidget* parent = nullptr);
    ~CHeaderPane() override;

    // details: one per participant of the record, in its order.
    void Initialize(const ChatStateInfo& record, const std::vector<ChatParticipantDetails>& details,
                    ChatPaneWindow* window);

    // Kind 0 is ignored; kind 2 shows the typing variant, any other kind the
    // plain one.
    void NewChatMessage(const VellumcrestChat& message);
    void UserLeftChat(std::string_view user_name);
    void UpdateUserStatus(std::string_view user_name, std::string_view status_text);
    // Every orphan that names a participant marks them as left.
    void SetOrphans(const ChatOrphans& orphans);

    // What the pane shows, for its window and tests.
    int RowCount() const;
    int RowImage(int row) const;
    QString RowText(int row, int column) const;
    int TrustImage() const { return trust_image_; }
    QString TrustName() const;
    QTreeWidget* ParticipantsList() const { return list_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    static constexpr int kColumns = 3;

    QTreeWidgetItem* Row(std::string_view user_name, const char* function) const;
    void SetRowImage(QTreeWidgetItem& row, int image);
    // Measures every row again and sets the widths.
    void Autosize();
    // Measures the changed row again and sets the widths it changed.
    void RowChanged(const QTreeWidgetItem& row);
    // The row's cells as a column sized to its contents measures them.
    std::array<int, kColumns> MeasureRow(int row) const;
    void SetColumnWidths();

    ChatPaneWindow* window_ = nullptr;
    QLabel* trust_icon_ = nullptr;
    QLabel* trust_name_ = nullptr;
    QTreeWidget* list_ = nullptr;
    std::vector<QIcon> presence_images_;
    int trust_image_ = -1;
    // The first row of each participant's name.
    QHash<QString, int> rows_by_name_;
    // Each row's cell widths, and per column how many rows have each width:
    // its largest key is the column's width, found again without measuring
    // the other rows when the widest cell narrows.
    std::vector<std::array<int, kColumns>> row_widths_;
    std::array<std::map<int, int>, kColumns> width_counts_;
};
