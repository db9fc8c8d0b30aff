#pragma once
// The messages controller: the messages area's session (its state stored
// as local persistent state kind 2, with a cache of the filters' contents
// and the messages' command-enable words), the sorting of every message into
// the seven message filters of the filter tree, the message list, and the
// enabling of the message commands 62 to 81. Everything runs on the
// user-interface thread.
//
// Message filters: 201 inbox (not marked for deletion; someone else sent it,
// or one's own message lists its sender among the recipients), 202 sent
// (one's own), 203 deleted (marked for deletion, then in no other), 204
// flagged, 205 search (only the search fills it; never touched here), 206
// unread, 207 not yet downloaded.
//
// The stored state and the filter tree are trusted only as far as they
// name filters: a stored filter outside 201 to 207 becomes 201, a filter the
// user's options hide becomes 201 (the inbox too, logged). Messages that
// vanished leave every filter and row; a message whose header or private
// data cannot be read, or whose header names a sender other than its signed
// creator, is logged and listed nowhere.
//
// Fatal (the program's own misuse): a command code outside 62 to 81 asked
// for its enabling, a selected message without an enable word, the state
// asked for outside a session.
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/controller/enable_word_map.h"
#include "ui/messages/compose/msg_compose_frame.h"
#include "ui/messages/controller/msg_system_ports.h"
#include "ui/messages/controller/spare_compose_frame.h"
#include "ui/messages/model/vouched_message_header.h"
#include "ui/messages/ports/message_pane_view.h"
#include "ui/messages/state/msg_state.h"
#include "ui/shell/ports/login_summary.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class Action;
class Clock;
class ObfuscatedString;
class Prompter;
class QWidget;
class Action;
class VellumcrestMessage;
class VellumcrestMessagePrivateData;
class WaitIndicator;
class PrivateDataChange;
enum class PromptIcon;
class vellumcrest_object_share_list;
class vellumcrest_user_info;

namespace vc::platform {
class File;
class FileSystem;
} // namespace vc::platform

namespace vc::shell {
class CHostTreeView;
class CentralInterface;
class EnginePort;
class MainFramePort;
} // namespace vc::shell

namespace vc::messages {
struct MessageSearchCriteria;
}

struct MsgInterfacePorts
{
    vc::shell::EnginePort& engine;
    vc::shell::CentralInterface& central;
    vc::shell::MainFramePort& frame;
    Prompter& prompter;
    WaitIndicator& waits;
    const Clock& clock;
    // The live filter tree view, or null while there is none.
    std::function<vc::shell::CHostTreeView*()> filter_tree;
    // The messages pane, or null while there is none.
    std::function<MessagePaneView*()> view;
    // The parent of the session's boxes.
    QWidget* dialog_parent = nullptr;
    // The main window's unread indicator follows filter 206.
    std::function<void()> update_unread_indicator;
    // Opens a compose window with a saved record; false when none opened.
    // Null while no compose window exists: nothing opens and the records
    // stay saved.
    std::function<bool(const ComposeMsgInfo&)> create_new_message;
    // The system messages' and the archive's own services.
    MsgSystemPorts system = {};
};

class CMsgInterface
{
public:
    using Ids = std::vector<std::int64_t>;

    enum Filter : std::uint32_t {
        kInbox = 201,
        kSent = 202,
        kDeleted = 203,
        kFlagged = 204,
        kSearch = 205,
        kUnread = 206,
        kDownload = 207,
    };
    static constexpr std::uint32_t kMessageKind = 2;
    static constexpr int kFirstCommand = 62;
    static constexpr int kLastCommand = 81;
    // Cleared offline: Delete, Reply, Reply All, Forward, Download, Mark As
    // Read, Flag and Restore.
    static constexpr std::uint64_t kOfflineMask = 0x9BD;
    // The object parts the filters and the enable word read.
    static constexpr std::uint32_t kSortParts = vellumcrest_object_info::kLock | kVouchedHeaderParts |
                                                vellumcrest_object_info::kVersionSummary |
                                                vellumcrest_object_info::kPrivateData;

    explicit CMsgInterface(const MsgInterfacePorts& ports);
    CMsgInterface(const CMsgInterface&) = delete;
    CMsgInterface& operator=(const CMsgInterface&) = delete;
    ~CMsgInterface();

    // --- the session ---
    bool Start(const vc::shell::LoginSummary& login);
    void Stop();
    void StoreState();
    bool RestoreComposeMessages();
    void SetLockout(bool locked_out);
    CMsgState& GetStateObject() const;
    bool HasStateObject() const { return state_ != nullptr; }
    bool IsStarted() const { return started_; }
    void SetActive(bool active) { active_ = active; }
    bool IsActive() const { return active_; }
    std::uint32_t GetCurrentFilter() const { return current_filter_; }
    QString GetCurrentUserName() const;

    // --- filters ---
    void SetFilter(std::uint32_t filter, bool refresh);
    void AssignToFilters(const vellumcrest_object_info& info);
    void DoInitialFilterAndDisplaySequence(const CMsgState::CachedFilters* cache,
                                           const CMsgState::CachedEnableWords* words,
                                           const vc::shell::LoginSummary* login);

    // --- the list ---
    void RefreshList();
    // The row of the message, made when absent; refills the shown message.
    void FillRow(const vellumcrest_object_info& info, bool update);
    // A row the list displays now: its message read and its row filled.
    void FillRowOnDemand(std::int64_t id);
    void UpdateMessages(const Ids& ids, bool switch_to_message);
    void UpdateStatusText();
    void SelectAll();
    bool IsExactlyOneSelected() const;
    // The selection changed: the status line counts it, and the header and
    // text views show the one selected message (empty with none selected,
    // left as they are with several).
    void UpdatePreview();

    // --- enabling ---
    std::uint64_t ComputeEnableWord(const vellumcrest_object_info& info);
    static std::uint64_t ConvertToOffline(std::uint64_t word) { return word & ~kOfflineMask; }
    static int CommandToShiftCount(int code);
    bool IsCommandEnabled(int code);
    bool IsCommandEnabledForSelection(const Ids& ids, int code, bool all);
    const std::uint64_t* FindEnableWord(std::int64_t id) const { return enable_words_.PLookup(id); }
    int EnableWordCount() const { return enable_words_.GetCount(); }

    // --- session questions ---
    bool IsSessionOnline() const;
    bool IsSessionUsable() const;
    bool IsSessionOffline() const;

    // --- search ---
    // The search form's Search: the search runs and filter 205 lists what
    // it found.
    void SearchClick(const vc::messages::MessageSearchCriteria& criteria);
    // The user names of the local database; none without a session.
    QStringList GetUserNames() const;
    // The live filter tree, or null: the search form's Reset empties the
    // search filter and recounts.
    vc::shell::CHostTreeView* GetFilterTree() const { return FilterTree(); }
    // --- composing and sending ---
    // The factory of compose windows; without one no compose window opens.
    void SetComposeFrameFactory(ComposeFrameFactory factory);
    // Opens a compose window with the content; true when it opened. It
    // queues nothing, so its callers post the pump only for their own
    // actions. It fills the compose window built ahead when one waits.
    bool CreateNewMessage(const ComposeMsgInfo& content);
    bool NewMessageTo(const std::vector<std::string>& recipients);
    // Queues the key signatures, the message and the source's replied or
    // forwarded mark of the window, which passed its checks; then, while
    // the office works on it, the next compose window is built ahead.
    void MsgFrameSend(std::int32_t frame_number);
    bool OnCreateMessageSucceeded(Action& action);
    // Any failed action of a message window: the window returns to editing
    // with its content.
    void OnCreateMessageFailed(Action& action);
    void ServerNotificationObjectCreated(const Ids& ids, const QString& creator);
    void ServerNotificationObjectModified(std::int64_t id, std::uint32_t change_code);
    // A message window closes for good: it leaves the open windows, when it
    // is still among them.
    void ForgetFrame(std::int32_t frame_number);
    // --- system messages ---
    // The read receipt of a viewed message, when its sender asked for one
    // that is still owed; owner 0: a new owner, pumped at once. True when
    // the receipt was queued.
    bool AskAndSendReceipt(std::int64_t id, bool ask, std::uint32_t owner_id);
    // One receipt message per entry of the three parallel lists (fatal when
    // their lengths differ); false when nothing was queued.
    bool SendReceipt(const QStringList& recipients, const QStringList& subjects, const QStringList& texts,
                     QWidget* parent, std::uint32_t owner_id);
    bool SendReceipt(const QString& recipient, const QString& subject, const QString& text, QWidget* parent,
                     std::uint32_t owner_id);
    bool SendAccountRecoveryParticipationRequest(const QString& target, const QStringList& agents);
    // The pass phrase is in clear only while the log's text is built.
    void SendKeyRecoveryNotifications(bool password_reset, const QString& target,
                                      const ObfuscatedString& temporary_passphrase);
    bool SendAccountRecoveryDisclosureCompleteMessage(const QStringList& coordinators_now,
                                                      const QStringList& coordinators_before,
                                                      const QString& target, std::int64_t users_stamp);
    void SendKeyRecoveryCompletionMessage();

    // --- the archive, the print and the welcome message ---
    // Writes the messages, ids ascending, as the RTF archive.
    bool CreateArchiveFile(const QString& path, const Ids& ids);
    bool ArchiveMessages();
    bool LaunchArchive();
    bool SendWelcomeMessage();
    // The program hands these in once its dialogs and folders are made.
    void SetSystemPorts(const MsgSystemPorts& system) { ports_.system = system; }

    // --- message commands and list operations ---
    // Each queues its actions under the owner given, or under none (or a new
    // one where it needs one) and then posts the pump itself; true when
    // something was queued.
    bool DownloadSelectedMessages();
    bool DownloadAllMessages();
    bool DownloadMessages(const Ids& ids, bool ask);
    // permanent: the Shift key was held down.
    bool DeleteSelectedMessages(bool permanent);
    bool DeleteMessagesPermanently(const Ids& ids, std::uint32_t owner_id);
    bool MarkSelectionAsRead(std::uint32_t owner_id);
    bool MarkAllAsRead(std::uint32_t owner_id);
    bool MarkMessageAsRead(std::int64_t id, std::uint32_t owner_id);
    bool MarkAsRead(const Ids& ids, std::uint32_t owner_id);
    bool FlagSelection(std::uint32_t owner_id);
    bool FlagMessages(const Ids& ids, std::uint32_t owner_id);
    bool RestoreSelection();
    bool SetHiddenStatus(const Ids& ids, bool hide, std::uint32_t owner_id);
    bool EmptyDeletedFilter();
    void AuditSelection(std::int64_t id);
    void SendEmailNotification();
    // The user's double-click choice for the first selected row: 0 View,
    // 1 Reply, 2 Reply All (the replies only online). An unknown choice
    // (stored at the office) is taken as View. view and reply run the
    // chosen operation.
    bool DblClickDefault(const std::function<bool(std::int64_t)>& view,
                         const std::function<bool(std::int64_t, bool)>& reply);
    // A set-private-data action of messages about to be sent: each change
    // merged into the message's newest private data; vanished messages
    // leave the action. False when none is left.
    bool ApplyPrivateDataChanges(Action& action);
    // --- viewing ---
    // Opens a view window on the message (after the download or offline
    // question where its content is not here); true when its read mark or
    // receipt was queued and the pump posted.
    bool ViewMessage(std::int64_t id);

    // --- reply and forward ---
    // A compose window pre-filled from the message: "Re: " (reply) or
    // "Fwd: " (forward) before the subject unless it starts with it, the
    // original below a quoted header block, the recipients (a reply only)
    // and the reference chain (a reply: the message's own plus its id).
    // Online, the message is first marked read and its receipt request
    // handled, as when it is viewed. True when those queued something and
    // the pump was posted. Fatal for id 0; a message gone meanwhile leaves
    // every filter and says so.
    bool ReplyMessage(std::int64_t id, bool reply_all);
    bool ForwardMessage(std::int64_t id);
    // The pre-filled text of a reply or forward of the message (its create
    // time, header and text), quoted as the user's options say.
    std::string BuildReplyText(const vellumcrest_object_info& info);
    std::string BuildForwardText(const vellumcrest_object_info& info);
    // The text rewrapped to the line length and every line prefixed.
    static std::string QuoteText(std::string_view text, std::string_view prefix, std::uint32_t line_length);

private:
    struct Parts
    {
        const VellumcrestMessage* header = nullptr;
        const VellumcrestMessagePrivateData* private_data = nullptr;
    };
    // The header only when it names the message's creator (the snapshot
    // holds kVouchedHeaderParts); reader names the caller in the log.
    static Parts PartsOf(const vellumcrest_object_info& info, const char* reader);
    vc::shell::CHostTreeView* FilterTree() const;
    MessagePaneView& View() const;
    void Log(const QString& text) const;
    void RemoveFromAllFilters(std::int64_t id);
    // Sorts one message and stores its word; false when it vanished.
    bool SortMessage(std::int64_t id, bool check_kind);
    void StoreEnableWord(const vellumcrest_object_info& info);
    void AfterFilterChanges();
    std::size_t CountInFilter(std::uint32_t filter) const;
    void ShowInFilterOf(const vellumcrest_object_info& info);
    MsgComposeFrame* FindComposeFrame(std::int32_t frame_number) const;
    // The replied or forwarded mark of the source of a reply or forward,
    // when it is not set yet.
    void QueueSourceMark(const MsgFrameInfo& info, std::uint32_t owner_id);
    // The archive file in a new temporary folder, written; empty on failure.
    QString WriteArchiveInTempFolder(const Ids& ids);
    // Writes the blocks; false when a message vanished or a name could not
    // be looked up, or (failed_write set) a write failed.
    bool WriteArchiveBlocks(vc::platform::FileSystem& files, const vc::platform::File& file,
                            std::uint64_t& offset, const Ids& ids, bool& failed_write);
    // The share list's untrusted users signed on demand, the signatures
    // queued under the owner; false when the user did not let it go out.
    bool SignUntrustedOnDemand(const vellumcrest_user_info& users, vellumcrest_object_share_list& share_list,
                               QWidget* parent, std::uint32_t owner_id);
    bool QueueSystemAction(std::unique_ptr<Action> action);
    // The selected messages of the list.
    Ids SelectedIds() const;
    // The messages of a filter; fatal for a filter the tree does not know.
    Ids IdsInFilter(std::uint32_t filter) const;
    // A question with Yes and No: true for Yes.
    bool AskYes(const QString& text, PromptIcon icon) const;
    // A box with the text and Ok.
    void Tell(const QString& text) const;
    // Queues a type 8 action with the changes; posts the pump when no owner
    // was given.
    bool QueuePrivateDataAction(const Ids& ids, std::vector<std::unique_ptr<PrivateDataChange>> changes,
                                std::uint32_t owner_id, const QString& start, const QString& done);

    MsgInterfacePorts ports_;
    std::unique_ptr<CMsgState> state_;
    bool active_ = false;
    std::uint32_t current_filter_ = CMsgState::kDefaultFilter;
    bool started_ = false;
    EnableWordMap enable_words_;
    ComposeFrameFactory compose_factory_;
    // Goes before the factory that made it; the session's end drops it.
    SpareComposeFrame spare_compose_{[this] { return MakeSpareComposeFrame(); }};

private:
    // A compose window built ahead, hidden and blank; none outside a
    // session, inside a nested event loop or a dialog's, or while the
    // queue's next action waits for this thread.
    std::unique_ptr<MsgComposeFrame> MakeSpareComposeFrame() const;

    // What differs between a reply and a forward.
    struct AnswerKind;
    bool OpenAnswer(std::int64_t id, const AnswerKind& kind);

    // Messages whose receipt went out in this session while the office has
    // not yet stored its handled mark: a second look (the preview, then the
    // window) must neither ask again nor send a second receipt.
    std::set<std::int64_t> receipts_on_their_way_;
};
