#pragma once
// A message window. For now a plain top-level window with its record, the
// header bar over the body and the compose logic: the recipient checks, the
// Send command's checks (locked session, recipients, key signing of
// untrusted recipients, subject) and the trust indicator. It owns its
// record; once shown it owns itself, and DestroyFrame ends it.
#include "ui/messages/compose/compose_services.h"
#include "ui/messages/compose/msg_compose_frame.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class CMsgChildView;
class CMsgDlgBar;
class QCloseEvent;

class CMsgMainFrame : public QWidget, public MsgComposeFrame
{
public:
    CMsgMainFrame(std::unique_ptr<MsgFrameInfo> info, ComposeServices& services);
    ~CMsgMainFrame() override;

    // --- MsgFrameWindow ---
    int GetFrameNumber() const override { return info_->FrameNumber; }
    bool IsComposeFrame() const override { return info_->Kind != ComposeMsgInfo::kView; }
    bool HasContent() const override;
    // The recipients are those the checks accept without a word (none when
    // one name fails); fatal for a view window.
    void GetComposeMsgInfo(ComposeMsgInfo& info) const override;
    void SetLockout(bool locked_out) override;
    void DestroyFrame() override;

    // --- MsgComposeFrame ---
    MsgFrameInfo& FrameInfo() override { return *info_; }
    bool MyLoadFrame() override;
    void ShowFirstTime() override;
    void SetSending(bool sending) override;
    bool IsSending() const override { return sending_; }

    // --- compose ---
    // The Send command.
    void ValidateAndSend();
    // The typed names, checked; false (and no name) when one fails, then with
    // a balloon at the field when errors are shown.
    bool ResolveRecipients(std::vector<std::string>& names, bool show_errors) const;
    void UpdateTrustLevel();

    CMsgDlgBar* Bar() const { return bar_; }
    CMsgChildView* Body() const { return body_; }
    bool IsLockedOut() const { return locked_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowBalloon(QWidget* field, const QString& title, const QString& text) const;
    // False when the key-signing step stops the send.
    bool SignUntrustedKeys();
    void UpdateBarLock();

    std::unique_ptr<MsgFrameInfo> info_;
    ComposeServices& services_;
    CMsgDlgBar* bar_ = nullptr;
    CMsgChildView* body_ = nullptr;
    bool locked_ = false;
    bool sending_ = false;
    bool destroyed_ = false;
};

// The program's compose windows over its services.
ComposeFrameFactory MakeMsgMainFrameFactory(ComposeServices& services);
