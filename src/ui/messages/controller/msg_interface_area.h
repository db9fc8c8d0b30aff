#pragma once
// The messages area the program runs with while the messages controller is
// being built up: the session's start, stop and store, the compose windows
// of the last session, the lockout, the enabling of the message commands,
// Select All, the status line, the rows of changed messages, New Message
// and the answers to a sent message, Print and Archive, the system
// messages (receipts, recovery notices, the welcome message), the list's
// commands (download, delete, mark as read, flag, restore, empty Deleted,
// audit, e-mail notice), View, Reply and Forward and the private-data
// changes of queued actions answer through the controller. Remove Local
// Copies does nothing: messages have no such command in any menu, and it is
// never enabled. Until a controller is attached it is the null area.
#include "ui/messages/controller/msg_interface.h"
#include "ui/shell/area_panes/area_port_forwarding.h"
#include "ui/shell/ports/null_areas.h"

class MsgInterfaceArea final : public vc::shell::NullMessagesArea,
                               public vc::shell::AreaPortForwarding<CMsgInterface>
{
public:
    // --- session life ---
    bool Start(const vc::shell::LoginSummary& login) override
    {
        return Attached() == nullptr || Attached()->Start(login);
    }
    void Stop() override { Forward(&CMsgInterface::Stop); }
    void StoreState() override { Forward(&CMsgInterface::StoreState); }
    bool RestoreComposeMessages() override
    {
        return Attached() == nullptr || Attached()->RestoreComposeMessages();
    }
    void UpdateStatusText() override { Forward(&CMsgInterface::UpdateStatusText); }
    void SetLockout(bool locked_out) override { Forward(&CMsgInterface::SetLockout, locked_out); }
    void SetActive(bool active) override { Forward(&CMsgInterface::SetActive, active); }

    // --- commands ---
    bool IsCommandEnabled(int code) override
    {
        return Attached() != nullptr && Attached()->IsCommandEnabled(code);
    }
    void SelectAll() override { ForwardReady(&CMsgInterface::SelectAll); }
    void NewMessageTo(const QStringList& recipients) override
    {
        if (!Ready())
            return;
        std::vector<std::string> names;
        for (const QString& name : recipients)
            names.push_back(name.toStdString());
        Attached()->NewMessageTo(names);
    }
    void ViewMessage(std::int64_t id) override
    {
        if (Ready() && id != 0)
            Attached()->ViewMessage(id);
    }
    void ReplyMessage(std::int64_t id, bool to_all) override
    {
        ForwardReady(&CMsgInterface::ReplyMessage, id, to_all);
    }
    void ForwardMessage(std::int64_t id) override { ForwardReady(&CMsgInterface::ForwardMessage, id); }
    void LaunchArchive(bool) override { ForwardReady(&CMsgInterface::LaunchArchive); }
    void EmptyDeletedFilter() override { ForwardReady(&CMsgInterface::EmptyDeletedFilter); }
    void RestoreSelection() override { ForwardReady(&CMsgInterface::RestoreSelection); }
    void MarkSelectionAsRead(bool) override { ForwardReady(&CMsgInterface::MarkSelectionAsRead, 0); }
    void MarkAllAsRead(bool) override { ForwardReady(&CMsgInterface::MarkAllAsRead, 0); }
    void AuditSelection(std::int64_t id) override
    {
        if (Ready() && id != 0)
            Attached()->AuditSelection(id);
    }
    void FlagSelection(bool) override { ForwardReady(&CMsgInterface::FlagSelection, 0); }
    void SendEmailNotification() override { ForwardReady(&CMsgInterface::SendEmailNotification); }
    void ArchiveMessages() override { ForwardReady(&CMsgInterface::ArchiveMessages); }
    void DownloadSelectedMessages() override { ForwardReady(&CMsgInterface::DownloadSelectedMessages); }
    void DownloadAllMessages() override { ForwardReady(&CMsgInterface::DownloadAllMessages); }
    void RemoveLocalCopiesOfSelection() override {}
    void DeleteSelectedMessages(bool shift_held) override
    {
        ForwardReady(&CMsgInterface::DeleteSelectedMessages, shift_held);
    }

    // --- message steps of queued actions ---
    bool ApplyPrivateDataChanges(Action& action) override
    {
        return Attached() != nullptr && Attached()->ApplyPrivateDataChanges(action);
    }
    void SendWelcomeMessage() override { Forward(&CMsgInterface::SendWelcomeMessage); }
    void SendKeyRecoveryCompletionMessage() override
    {
        Forward(&CMsgInterface::SendKeyRecoveryCompletionMessage);
    }
    void SendKeyRecoveryNotifications(bool password_reset, const QString& target,
                                      const ObfuscatedString& temporary_passphrase) override
    {
        Forward(&CMsgInterface::SendKeyRecoveryNotifications, password_reset, target, temporary_passphrase);
    }
    // The users stamp travels as its low and high halves.
    void SendAccountRecoveryDisclosureCompleteMessage(const QString& target,
                                                      const QStringList& coordinators_now,
                                                      const QStringList& coordinators_before,
                                                      std::int64_t low, std::int64_t high) override
    {
        const auto stamp =
            static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
                                      static_cast<std::uint32_t>(low));
        Forward(&CMsgInterface::SendAccountRecoveryDisclosureCompleteMessage, coordinators_now,
                coordinators_before, target, stamp);
    }
    void SendAccountRecoveryParticipationRequest(const QString& target, const QStringList& agents) override
    {
        Forward(&CMsgInterface::SendAccountRecoveryParticipationRequest, target, agents);
    }
    // Document receipts leave through the controller; without one they are
    // refused, and the documents stay owing them.
    bool SendReceipt(const QStringList& recipients, const QStringList& subjects, const QStringList& texts,
                     QWidget* context, std::uint32_t owner_id) override
    {
        if (Attached() == nullptr)
            return vc::shell::NullMessagesArea::SendReceipt(recipients, subjects, texts, context, owner_id);
        return Attached()->SendReceipt(recipients, subjects, texts, context, owner_id);
    }

    // --- responses and notifications ---
    void UpdateMessages(const Ids& ids, bool select) override
    {
        Forward(&CMsgInterface::UpdateMessages, ids, select);
    }
    void OnCreateMessageSucceeded(Action& action) override
    {
        ForwardReady(&CMsgInterface::OnCreateMessageSucceeded, action);
    }
    void OnCreateMessageFailed(Action& action) override
    {
        ForwardReady(&CMsgInterface::OnCreateMessageFailed, action);
    }
    // New messages and objects removed at the office: the messages among
    // them are sorted, or leave every filter and row.
    void ServerNotificationObjectCreated(const Ids& ids, const QString& creator) override
    {
        Forward(&CMsgInterface::ServerNotificationObjectCreated, ids, creator);
    }
    // Another client of the user changed the message's marks: it is sorted again.
    void ServerNotificationObjectModified(std::int64_t id, std::uint32_t change_code) override
    {
        Forward(&CMsgInterface::ServerNotificationObjectModified, id, change_code);
    }
};
