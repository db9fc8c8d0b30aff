#pragma once
// The chat controller as the application shell calls it: session life, the
// new-chat command (code 91) and the reactions to chat answers and
// notifications. A chat message handed in may be taken by the controller.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class Action;
class vellumcrest_serialized_object;

namespace vc::shell {

class ChatArea
{
public:
    static constexpr int kNewChatCommand = 91;

    virtual ~ChatArea() = default;

    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual void StoreState() = 0;
    virtual bool RetryChatLogs() = 0;
    virtual void SetLockout(bool locked_out) = 0;
    // False after telling the user to close the open chats first.
    virtual bool WarnOpenChats() = 0;

    virtual bool IsCommandEnabled(int code) = 0;
    virtual void StartNewChat(const QStringList& participants) = 0;
    virtual void ActivateChatFrame(std::int64_t chat_id) = 0;

    virtual void OnOpenChatResponse(Action& action, std::int64_t chat_argument) = 0;
    virtual void OnChatMessageResponse(Action& action) = 0;
    virtual void ServerNotificationUserStatus(const QString& user_name, const QString& status) = 0;
    virtual void ServerNotificationOpenChat(const QStringList& participants, const QString& user_name,
                                            std::int64_t chat_id, std::int64_t open_chat_argument) = 0;
    virtual void ServerNotificationChatMessage(std::int64_t chat_id, const QString& user_name,
                                               std::unique_ptr<vellumcrest_serialized_object>& message) = 0;
    virtual void ServerNotificationUserLeftChat(std::int64_t chat_id, const QString& user_name) = 0;
};

} // namespace vc::shell
