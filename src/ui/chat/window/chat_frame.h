#pragma once
// One open chat's window: the header, transcript and compose panes one
// above the other in a splitter, titled "Vellumcrest Chat - <user> -
// <office>". The controller shows it once with ShowFirst (restoring the
// last chat window's placement and row ratios from "Chat Type Settings") and
// feeds it the chat's lines, departures and presence changes.
//
// While the user types it tells the others once per burst (a typing notice)
// and again 7 seconds after the last change (stopped typing), unless a send
// came first. A line of another user, or a departure, draws attention when
// the window is not in front: the window asks the desktop for attention, asks
// again every second while it is minimised or the program is in the
// background, and plays the chat sound when the user's options ask for it.
//
// While the session is locked the window shows only the lockout picture,
// and refuses to send, to close and every command of its menu.
//
// Names come from the server: a departure of a name the chat does not list is
// dropped with a log line. Closing (the Close command, Escape, the close box)
// asks the exit question and hands the ended chat to the controller, which
// destroys the window (DestroyFrame).
#include "ui/chat/model/chat_state_info.h"
#include "ui/chat/model/vellumcrest_chat.h"
#include "ui/chat/panes/chat_pane_window.h"
#include "ui/chat/state/chat_state_frame.h"
#include "ui/chat/window/chat_frame_info.h"
#include "ui/components/commands/command_target.h"
#include "ui/components/commands/edit_commands.h"
#include "ui/components/frame/vellumcrest_frame_wnd.h"

#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class CChatLockoutView;
class CComposePane;
class CFlatSplitterWnd;
class CHeaderPane;
class CLogPane;
class OwMenu;
struct ChatOrphan;

class CChatFrame final : public VellumcrestFrameWnd,
                         public ChatPaneWindow,
                         public ChatStateFrame,
                         public CommandTarget
{
    Q_OBJECT

public:
    static constexpr int kMenuId = 73;
    static constexpr std::uint32_t kCloseCommand = 32840;
    static constexpr std::uint32_t kUndoCommand = kEditUndoCommand;
    static constexpr std::uint32_t kCutCommand = kEditCutCommand;
    static constexpr std::uint32_t kCopyCommand = kEditCopyCommand;
    static constexpr std::uint32_t kPasteCommand = kEditPasteCommand;
    static constexpr std::uint32_t kSelectAllCommand = kEditSelectAllCommand;
    static constexpr std::uint32_t kHelpTopicsCommand = 57670;
    // The show commands of ShowFirst.
    static constexpr int kShowNormal = 5;
    static constexpr int kShowMinimized = 6;
    static constexpr int kShowMaximized = 3;
    static constexpr int kTypingPauseMs = 7000;
    static constexpr int kFlashIntervalMs = 1000;
    static constexpr int kMinimumRowHeight = 10;
    static constexpr const char* kSettingsSection = "Chat Type Settings";
    static constexpr const char* kPositionEntry = "Main Window Position";
    static constexpr const char* kRatio0Entry = "Splitter Ratio 0";
    static constexpr const char* kRatio1Entry = "Splitter Ratio 1";
    static constexpr double kDefaultRatio0 = 0.25;
    static constexpr double kDefaultRatio1 = 0.57;

    explicit CChatFrame(const ChatFrameInfo& info);
    ~CChatFrame() override;

    // Builds the window, its menu and its panes; false (logged) when it cannot.
    bool MyLoadFrame();
    void ShowFirst(int show_command);

    void ShowChatMessage(const VellumcrestChat& message);
    void UserLeft(const QString& user_name);
    void UserStatus(const QString& user_name, const QString& status_text);
    // Orphans of the chat that came before the window, each at its own time.
    void SetOrphans(const std::vector<std::unique_ptr<ChatOrphan>>& orphans);
    void EndChat();
    void SetLockedOut(bool locked_out);
    // The Close command: refused while locked out, else the exit question.
    void Close();
    // Writes the placement and ratios and lets the window go.
    void DestroyFrame();

    // --- ChatPaneWindow ---
    bool Send(const QString& text) override;
    void Typing() override;
    void RecordRowHeights() override;
    // --- ChatStateFrame ---
    const ChatStateInfo& GetChatRecord() const override { return record_; }
    // --- CommandTarget: the menu's commands ---
    bool OnCommand(std::uint32_t command_id) override;

    // The timers' work, also for tests that drive them.
    void OnTypingTimer();
    void OnFlashTimer();

    const ChatFrameInfo& Info() const { return info_; }
    bool IsLockedOut() const { return locked_out_; }
    bool IsTypingNoticeSent() const { return typing_notice_sent_; }
    bool IsTypingTimerActive() const { return typing_timer_.isActive(); }
    bool IsFlashTimerActive() const { return flash_timer_.isActive(); }
    bool IsFirstShowPending() const { return first_show_pending_; }
    CHeaderPane* HeaderPane() const { return header_; }
    CLogPane* LogPane() const { return log_; }
    CComposePane* ComposePane() const { return compose_; }
    CFlatSplitterWnd* Splitter() const { return splitter_; }
    CChatLockoutView* LockoutView() const { return lockout_; }
    OwMenu* Menu() const { return menu_; }
    int HeaderHeight() const { return header_height_; }
    int ComposeHeight() const { return compose_height_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnCreateClient();
    void InstallShortcuts();
    void SendNotice(std::uint32_t kind);
    void Alert();
    void RestorePlacement();
    void LayOutRows();
    void SavePlacement();
    void EnableCommands();
    void EditCommand(std::uint32_t command_id);
    QString CurrentUserName() const;
    std::int64_t Now() const;

    OwMenu* menu_ = nullptr;
    CFlatSplitterWnd* splitter_ = nullptr;
    CHeaderPane* header_ = nullptr;
    CLogPane* log_ = nullptr;
    CComposePane* compose_ = nullptr;
    CChatLockoutView* lockout_ = nullptr;
    ChatFrameInfo info_;
    bool first_show_pending_ = true;
    // The first layout of the rows takes the stored ratios.
    bool ratios_pending_ = false;
    double ratio0_ = kDefaultRatio0;
    double ratio1_ = kDefaultRatio1;
    ChatStateInfo record_;
    int header_height_ = 0;
    int compose_height_ = 0;
    bool resizing_ = false;
    bool typing_notice_sent_ = false;
    bool locked_out_ = false;
    bool destroyed_ = false;
    QTimer typing_timer_;
    QTimer flash_timer_;
};
