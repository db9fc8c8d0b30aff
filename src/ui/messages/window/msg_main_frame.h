#pragma once
// The window of one message: its own menu and toolbar, the header bar and
// the body. A compose window (new message, reply, forward) writes and sends
// a message; a view window shows one read-only and offers Reply to Sender,
// Reply to All and Forward, which end the window before the reply opens.
//
// It owns its record; once shown it owns itself, and DestroyFrame ends it.
// The desktop places it; the size of the last message window closed (not
// minimised) is remembered under "Message Type Settings", with the state of
// its bars. While the session is locked only the lockout picture shows:
// every bar and field is hidden and disabled, and the window neither closes
// nor sends. While sending it cannot be closed either. An open message
// window cancels the end of the desktop session where the session manager
// lets the program interact.
//
// Keyboard: a plain F1 does nothing; Tab and Shift+Tab go between the
// subject and the body; Esc closes; Ctrl+Enter and Alt+S send in a compose
// window and do nothing elsewhere; Ctrl+A, C, V, X and Z run the edit
// commands without asking whether they are enabled. Pastes into the body
// are plain text; dropped files and attachments are refused with a word.
//
// Another user's words (the viewed message's fields and body, a reply's or
// forward's subject and quote) are shown by the rule for outside text
// (outside_text_views.h); a compose subject too long to show whole is
// read-only and sent as it came, and a quote too long to show whole is held
// aside read-only below the person's own text and sent whole
// (msg_child_view.h).
#include "ui/components/commands/command_target.h"
#include "ui/components/frame/vellumcrest_frame_wnd.h"
#include "ui/components/text/outside_text_views.h"
#include "ui/messages/compose/compose_services.h"
#include "ui/messages/compose/msg_compose_frame.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMsgChildView;
class CMsgDlgBar;
class CMsgLockoutView;
class OwMenu;
class QCloseEvent;
class QLineEdit;
class QSessionManager;
class QToolBar;

namespace vc::messages {
class MsgWindowEvents;
}

class CMsgMainFrame : public VellumcrestFrameWnd, public MsgComposeFrame, public CommandTarget
{
    Q_OBJECT

public:
    static constexpr const char* kSettingsSection = "Message Type Settings";
    static constexpr const char* kBarsSection = "Message Type Settings/Control Bars";
    static constexpr const char* kPositionEntry = "Main Window Position";
    static constexpr int kInitialWidth = 540;
    static constexpr int kInitialHeight = 500;

    CMsgMainFrame(std::unique_ptr<MsgFrameInfo> info, ComposeServices& services);
    ~CMsgMainFrame() override;

    // --- MsgFrameWindow ---
    int GetFrameNumber() const override { return info_->FrameNumber; }
    bool IsComposeFrame() const override { return info_->Kind != ComposeMsgInfo::kView; }
    bool HasContent() const override;
    // The recipients are those the checks accept without a word (none when
    // one name fails); while sending, the text is marked as possibly sent;
    // fatal for a view window.
    void GetComposeMsgInfo(ComposeMsgInfo& info) const override;
    void SetLockout(bool locked_out) override;
    void DestroyFrame() override;

    // --- MsgComposeFrame ---
    MsgFrameInfo& FrameInfo() override { return *info_; }
    // The menu, the toolbar, the header bar and the empty body; false
    // (logged) when it cannot. What the user may change meanwhile (the
    // bars' state, the spelling choice) is read by MyLoadFrame.
    bool BuildPanes() override;
    // Fatal for a null record or one that does not compose.
    void AdoptRecord(std::unique_ptr<MsgFrameInfo> info) override;
    // BuildPanes unless done, then the bars' remembered state and the
    // message; false (logged) when the panes cannot be built.
    bool MyLoadFrame() override;
    void ShowFirstTime() override;
    // Shows the window with a show command (5 normal, 3 maximised); the
    // first time it takes the lock state and the remembered size.
    void ShowFirstTime(int show_command);
    void SetSending(bool sending) override;
    bool IsSending() const override { return sending_; }

    // --- CommandTarget: the menu's, the toolbar's and the header bar's ---
    bool OnCommand(std::uint32_t command_id) override;
    bool IsCommandEnabled(std::uint32_t command_id) const;

    // --- compose ---
    // The Send command.
    void ValidateAndSend();
    // The typed names, checked; false (and no name) when one fails, then with
    // a balloon at the field when errors are shown.
    bool ResolveRecipients(std::vector<std::string>& names, bool show_errors) const;
    void UpdateTrustLevel();
    // A view window, or a compose window without subject and body.
    bool IsEmpty() const;

    // The Close command, Esc and the close box: nothing while sending, a
    // warning while locked, the abort question unless the window is empty.
    void Close();
    // The desktop session ends: cancelled where the manager lets us ask.
    void DesktopSessionEnd(QSessionManager& manager);

    CMsgDlgBar* Bar() const { return bar_; }
    CMsgChildView* Body() const { return body_; }
    QToolBar* ToolBar() const { return tool_bar_; }
    OwMenu* Menu() const { return menu_; }
    CMsgLockoutView* LockoutView() const { return lockout_; }
    bool IsLockedOut() const { return locked_; }
    bool IsFirstShowPending() const { return first_show_pending_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // The client area's resizes keep the lockout picture over it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hands the window the events of its controls and its focus changes.
    friend class vc::messages::MsgWindowEvents;

    void BuildClient();
    void BuildToolBar();
    void FillCompose();
    void FillView();
    void RestoreSize(int& show_command);
    void SavePlacement();
    void ApplyLockToControls();
    void Relayout();
    QString UserName() const;
    QString OfficeName() const;
    void SetComposeTitle();
    void SetViewTitle();
    void SetLockedTitle();

    // Commands and keyboard.
    // An event of one of the window's controls, before the control has it;
    // true when the window took it.
    bool OnWindowEvent(QEvent& event);
    bool OnKeyPress(QKeyEvent& event);
    void UpdateCommandStates();
    void EditCommand(std::uint32_t command_id);
    // The focused control of this window, or null.
    QWidget* FocusedControl() const;
    void ReplyOrForward(std::uint32_t command_id);
    void ToggleToolBar();
    void RecipientsDialog();
    void RefuseAttachments(const QString& caption);

    void ShowBalloon(QWidget* field, const QString& title, const QString& text) const;
    // False when the key-signing step stops the send.
    bool SignUntrustedKeys();
    void UpdateBarLock();

    std::unique_ptr<MsgFrameInfo> info_;
    ComposeServices& services_;
    OwMenu* menu_ = nullptr;
    QToolBar* tool_bar_ = nullptr;
    QWidget* client_ = nullptr;
    CMsgDlgBar* bar_ = nullptr;
    // A compose subject too long to show whole, kept as it came.
    KeptWholeText subject_kept_;
    CMsgChildView* body_ = nullptr;
    CMsgLockoutView* lockout_ = nullptr;
    bool locked_ = false;
    QString title_before_lock_;
    bool toolbar_visible_before_lock_ = true;
    bool panes_built_ = false;
    bool first_show_pending_ = true;
    bool sending_ = false;
    bool destroyed_ = false;
};

// The program's message windows over its services.
ComposeFrameFactory MakeMsgMainFrameFactory(ComposeServices& services);
