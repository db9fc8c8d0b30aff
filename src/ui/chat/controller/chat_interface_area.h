/*
 * Passes every chat area call on through Area(), which picks the target anew each time, so
 * attaching a controller takes effect with the next call. Nothing is kept or replayed here: a
 * Start or a notification that came before Attach went to the null area, and this class does not
 * tell the controller about it afterwards.
 */
#pragma once
// The chat area the program's window composes before its chat controller
// exists: every call goes to the attached controller; until one is attached
// it answers as the null area does.
#include "ui/chat/controller/chat_interface.h"
#include "ui/shell/ports/null_areas.h"

class ChatInterfaceArea final : public vc::shell::ChatArea
{
public:
    // The controller is not owned. It must stay alive while attached; passing null sends later
    // calls back to the null area.
    void Attach(CChatInterface* controller) { controller_ = controller; }

    bool Start() override { return Area().Start(); }
    void Stop() override { Area().Stop(); }
    void StoreState() override { Area().StoreState(); }
    bool RetryChatLogs() override { return Area().RetryChatLogs(); }
    void SetLockout(bool locked_out) override { Area().SetLockout(locked_out); }
    bool WarnOpenChats() override { return Area().WarnOpenChats(); }
    bool IsCommandEnabled(int code) override { return Area().IsCommandEnabled(code); }
    void StartNewChat(const QStringList& participants) override { Area().StartNewChat(participants); }
    void ActivateChatFrame(std::int64_t chat_id) override { Area().ActivateChatFrame(chat_id); }
    void OnOpenChatResponse(Action& action, std::int64_t trust_level) override
    {
        Area().OnOpenChatResponse(action, trust_level);
    }
    void OnChatMessageResponse(Action& action) override { Area().OnChatMessageResponse(action); }
    void ServerNotificationUserStatus(const QString& user_name, const QString& status) override
    {
        Area().ServerNotificationUserStatus(user_name, status);
    }
    void ServerNotificationOpenChat(const QStringList& participants, const QString& creator,
                                    std::int64_t chat_id, std::int64_t trust_level) override
    {
        Area().ServerNotificationOpenChat(participants, creator, chat_id, trust_level);
    }
    void ServerNotificationChatMessage(std::int64_t chat_id, const QString& user_name,
                                       std::unique_ptr<vellumcrest_serialized_object>& message) override
    {
        // The caller's own unique_ptr is passed by reference, so whether the message is taken out
        // of it is settled by the target, not here.
        Area().ServerNotificationChatMessage(chat_id, user_name, message);
    }
    void ServerNotificationUserLeftChat(std::int64_t chat_id, const QString& user_name) override
    {
        Area().ServerNotificationUserLeftChat(chat_id, user_name);
    }

private:
    vc::shell::ChatArea& Area()
    {
        if (controller_ != nullptr)
            return *controller_;
        return null_area_;
    }

    CChatInterface* controller_ = nullptr;
    // Held by value, so Area() has a target even before the first Attach.
    vc::shell::NullChatArea null_area_;
};
