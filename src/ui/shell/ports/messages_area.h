#pragma once
// The messages controller as the application shell calls it: session life,
// the enabling test of the message command codes 62 to 81, the command
// operations, the message steps of queued actions and the reactions.
#include "ui/shell/ports/login_summary.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class Action;
class ObfuscatedString;
class QWidget;

namespace vc::shell {

class MessagesArea
{
public:
    using Ids = std::vector<std::int64_t>;

    static constexpr int kFirstCommand = 62;
    static constexpr int kLastCommand = 81;

    virtual ~MessagesArea() = default;

    // --- session life ---
    virtual bool Start(const LoginSummary& login) = 0;
    virtual void Stop() = 0;
    virtual void StoreState() = 0;
    virtual bool RestoreComposeMessages() = 0;
    virtual void UpdateStatusText() = 0;
    virtual void SetLockout(bool locked_out) = 0;

    // --- commands ---
    virtual bool IsCommandEnabled(int code) = 0;
    virtual void NewMessageTo(const QStringList& recipients) = 0;
    virtual void ViewMessage(std::int64_t id) = 0;
    virtual void ReplyMessage(std::int64_t id, bool to_all) = 0;
    virtual void ForwardMessage(std::int64_t id) = 0;
    virtual void LaunchArchive(bool print) = 0;
    virtual void EmptyDeletedFilter() = 0;
    virtual void RestoreSelection() = 0;
    virtual void MarkSelectionAsRead(bool flag) = 0;
    virtual void MarkAllAsRead(bool flag) = 0;
    virtual void AuditSelection(std::int64_t id) = 0;
    virtual void FlagSelection(bool flag) = 0;
    virtual void SendEmailNotification() = 0;
    virtual void ArchiveMessages() = 0;
    virtual void SelectAll() = 0;
    virtual void DownloadSelectedMessages() = 0;
    virtual void DownloadAllMessages() = 0;
    virtual void RemoveLocalCopiesOfSelection() = 0;
    virtual void DeleteSelectedMessages(bool shift_held) = 0;

    // --- message steps of queued actions ---
    virtual bool ApplyPrivateDataChanges(Action& action) = 0;
    virtual void SendWelcomeMessage() = 0;
    virtual void SendKeyRecoveryCompletionMessage() = 0;
    // The pass phrase stays obfuscated up to the mail text that carries it
    // (secret_text.h), which the area zeroes once it is sent.
    virtual void SendKeyRecoveryNotifications(bool step, const QString& account_name,
                                              const ObfuscatedString& recovery_passphrase) = 0;
    virtual void SendAccountRecoveryDisclosureCompleteMessage(const QString& account_name,
                                                              const QStringList& user_names,
                                                              const QStringList& second_user_names,
                                                              std::int64_t first_argument,
                                                              std::int64_t second_argument) = 0;
    virtual void SendAccountRecoveryParticipationRequest(const QString& target,
                                                         const QStringList& agents) = 0;
    // Queues one receipt message per entry of the three parallel lists
    // (recipient, subject, text) under the owner; context is the caller's
    // window, handed on unchanged. False when nothing was queued: the caller
    // then drops what it queued under the owner.
    virtual bool SendReceipt(const QStringList& recipients, const QStringList& subjects,
                             const QStringList& texts, QWidget* context, std::uint32_t owner_id) = 0;

    // --- responses and notifications ---
    virtual void UpdateMessages(const Ids& ids, bool select) = 0;
    virtual void OnCreateMessageSucceeded(Action& action) = 0;
    virtual void OnCreateMessageFailed(Action& action) = 0;
    virtual void ServerNotificationObjectCreated(const Ids& ids, const QString& user_name) = 0;
    virtual void ServerNotificationObjectModified(std::int64_t id, std::uint32_t change_flags) = 0;

    // --- the shown area ---
    // The messages area became, or stopped being, the one the list pane shows.
    virtual void SetActive(bool /*active*/) {}
};

} // namespace vc::shell
