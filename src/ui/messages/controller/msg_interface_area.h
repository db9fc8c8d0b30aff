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
#include "ui/shell/ports/null_areas.h"

class MsgInterfaceArea final : public vc::shell::NullMessagesArea
{
public:
    void Attach(CMsgInterface* controller) { controller_ = controller; }

    // --- session life ---
    bool Start(const vc::shell::LoginSummary& login) override
    {
        return controller_ == nullptr || controller_->Start(login);
    }
    void Stop() override
    {
        if (controller_ != nullptr)
            controller_->Stop();
    }
    void StoreState() override
    {
        if (controller_ != nullptr)
            controller_->StoreState();
    }
    bool RestoreComposeMessages() override
    {
        return controller_ == nullptr || controller_->RestoreComposeMessages();
    }
    void UpdateStatusText() override
    {
        if (controller_ != nullptr)
            controller_->UpdateStatusText();
    }
    void SetLockout(bool locked_out) override
    {
        if (controller_ != nullptr)
            controller_->SetLockout(locked_out);
    }
    void SetActive(bool active) override
    {
        if (controller_ != nullptr)
            controller_->SetActive(active);
    }

    // --- commands ---
    bool IsCommandEnabled(int code) override
    {
        return controller_ != nullptr && controller_->IsCommandEnabled(code);
    }
    void SelectAll() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->SelectAll();
    }
    void NewMessageTo(const QStringList& recipients) override
    {
        if (controller_ == nullptr || !controller_->HasStateObject())
            return;
        std::vector<std::string> names;
        for (const QString& name : recipients)
            names.push_back(name.toStdString());
        controller_->NewMessageTo(names);
    }
    void ViewMessage(std::int64_t id) override
    {
        if (Ready() && id != 0)
            controller_->ViewMessage(id);
    }
    void ReplyMessage(std::int64_t id, bool to_all) override
    {
        if (Ready())
            controller_->ReplyMessage(id, to_all);
    }
    void ForwardMessage(std::int64_t id) override
    {
        if (Ready())
            controller_->ForwardMessage(id);
    }
    void LaunchArchive(bool) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->LaunchArchive();
    }
    void EmptyDeletedFilter() override
    {
        if (Ready())
            controller_->EmptyDeletedFilter();
    }
    void RestoreSelection() override
    {
        if (Ready())
            controller_->RestoreSelection();
    }
    void MarkSelectionAsRead(bool) override
    {
        if (Ready())
            controller_->MarkSelectionAsRead(0);
    }
    void MarkAllAsRead(bool) override
    {
        if (Ready())
            controller_->MarkAllAsRead(0);
    }
    void AuditSelection(std::int64_t id) override
    {
        if (Ready() && id != 0)
            controller_->AuditSelection(id);
    }
    void FlagSelection(bool) override
    {
        if (Ready())
            controller_->FlagSelection(0);
    }
    void SendEmailNotification() override
    {
        if (Ready())
            controller_->SendEmailNotification();
    }
    void ArchiveMessages() override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->ArchiveMessages();
    }
    void DownloadSelectedMessages() override
    {
        if (Ready())
            controller_->DownloadSelectedMessages();
    }
    void DownloadAllMessages() override
    {
        if (Ready())
            controller_->DownloadAllMessages();
    }
    void RemoveLocalCopiesOfSelection() override {}
    void DeleteSelectedMessages(bool shift_held) override
    {
        if (Ready())
            controller_->DeleteSelectedMessages(shift_held);
    }

    // --- message steps of queued actions ---
    bool ApplyPrivateDataChanges(Action& action) override
    {
        return controller_ != nullptr && controller_->ApplyPrivateDataChanges(action);
    }
    void SendWelcomeMessage() override
    {
        if (controller_ != nullptr)
            controller_->SendWelcomeMessage();
    }
    void SendKeyRecoveryCompletionMessage() override
    {
        if (controller_ != nullptr)
            controller_->SendKeyRecoveryCompletionMessage();
    }
    void SendKeyRecoveryNotifications(bool password_reset, const QString& target,
                                      const ObfuscatedString& temporary_passphrase) override
    {
        if (controller_ != nullptr)
            controller_->SendKeyRecoveryNotifications(password_reset, target, temporary_passphrase);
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
        if (controller_ != nullptr)
            controller_->SendAccountRecoveryDisclosureCompleteMessage(coordinators_now, coordinators_before,
                                                                      target, stamp);
    }
    void SendAccountRecoveryParticipationRequest(const QString& target, const QStringList& agents) override
    {
        if (controller_ != nullptr)
            controller_->SendAccountRecoveryParticipationRequest(target, agents);
    }
    // Document receipts leave through the controller; without one they are
    // refused, and the documents stay owing them.
    bool SendReceipt(const QStringList& recipients, const QStringList& subjects, const QStringList& texts,
                     QWidget* context, std::uint32_t owner_id) override
    {
        if (controller_ == nullptr)
            return vc::shell::NullMessagesArea::SendReceipt(recipients, subjects, texts, context, owner_id);
        return controller_->SendReceipt(recipients, subjects, texts, context, owner_id);
    }

    // --- responses and notifications ---
    void UpdateMessages(const Ids& ids, bool select) override
    {
        if (controller_ != nullptr)
            controller_->UpdateMessages(ids, select);
    }
    void OnCreateMessageSucceeded(Action& action) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->OnCreateMessageSucceeded(action);
    }
    void OnCreateMessageFailed(Action& action) override
    {
        if (controller_ != nullptr && controller_->HasStateObject())
            controller_->OnCreateMessageFailed(action);
    }
    // New messages and objects removed at the office: the messages among
    // them are sorted, or leave every filter and row.
    void ServerNotificationObjectCreated(const Ids& ids, const QString& creator) override
    {
        if (controller_ != nullptr)
            controller_->ServerNotificationObjectCreated(ids, creator);
    }
    // Another client of the user changed the message's marks: it is sorted again.
    void ServerNotificationObjectModified(std::int64_t id, std::uint32_t change_code) override
    {
        if (controller_ != nullptr)
            controller_->ServerNotificationObjectModified(id, change_code);
    }

private:
    bool Ready() const { return controller_ != nullptr && controller_->HasStateObject(); }
    CMsgInterface* controller_ = nullptr;
};
