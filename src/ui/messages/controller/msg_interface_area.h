#pragma once
// The messages area the program runs with while the messages controller is
// being built up: the session's start, stop and store, the compose windows
// of the last session, the lockout, the enabling of the message commands,
// Select All, the status line, the rows of changed messages, New Message
// and the answers to a sent message answer through the controller; every other message command tells the user
// it is not available in this version. Until a controller is attached it is the null area.
#include "ui/messages/controller/msg_interface.h"
#include "ui/shell/ports/null_areas.h"
#include "ui/shell/ports/unavailable_dialogs.h"

class MsgInterfaceArea final : public vc::shell::NullMessagesArea
{
public:
    MsgInterfaceArea(Prompter& prompter, QWidget* parent) : prompter_(prompter), parent_(parent) {}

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
    void ViewMessage(std::int64_t) override { Unavailable(); }
    void ReplyMessage(std::int64_t, bool) override { Unavailable(); }
    void ForwardMessage(std::int64_t) override { Unavailable(); }
    void LaunchArchive(bool) override { Unavailable(); }
    void EmptyDeletedFilter() override { Unavailable(); }
    void RestoreSelection() override { Unavailable(); }
    void MarkSelectionAsRead(bool) override { Unavailable(); }
    void MarkAllAsRead(bool) override { Unavailable(); }
    void AuditSelection(std::int64_t) override { Unavailable(); }
    void FlagSelection(bool) override { Unavailable(); }
    void SendEmailNotification() override { Unavailable(); }
    void ArchiveMessages() override { Unavailable(); }
    void DownloadSelectedMessages() override { Unavailable(); }
    void DownloadAllMessages() override { Unavailable(); }
    void RemoveLocalCopiesOfSelection() override { Unavailable(); }
    void DeleteSelectedMessages(bool) override { Unavailable(); }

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
    void Unavailable() { vc::shell::ShowUnavailable(prompter_, parent_); }

    Prompter& prompter_;
    QWidget* parent_;
    CMsgInterface* controller_ = nullptr;
};
