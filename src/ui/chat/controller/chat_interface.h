#pragma once
// The chat area's controller: it opens chats (New Chat, code 91), makes one
// chat window per open chat, turns what the user does there into queued
// requests (23 open, 24 line or typing notice, 25 leave, 5 key signatures),
// shows the engine's answers and the server's chat events, and keeps the
// chat state (stored as local persistent state kind 5): the open windows,
// the logs still to be made into documents, and the events that came before
// their chat's window.
//
// Chat events come from other users through the server. A received line
// is shown as the notification's sender (the engine checked that sender
// against the chat it holds): a line whose payload names someone else, or
// that is no chat line, is dropped with a log line. A participant missing
// from the local users is shown by user name alone. A stored state that
// cannot be read is replaced by a new one; a state that cannot be stored is
// stored again at the next occasion. Neither ends the session.
//
// Fatal (the program's own misuse): a command code other than New Chat, a
// missing message to send, the state asked for outside a session.
#include "ui/chat/state/chat_state.h"
#include "ui/chat/window/chat_frame_services.h"
#include "ui/shell/ports/chat_area.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class CChatFrame;
class Clock;
class Prompter;
class QWidget;
class vellumcrest_user_info;

namespace vc::shell {
class AccountDialogs;
class CentralInterface;
class DocumentsArea;
class EnginePort;
class MainFramePort;
class SecurityDialogs;
class SoundPlayer;
} // namespace vc::shell

struct ChatInterfacePorts
{
    vc::shell::EnginePort& engine;
    vc::shell::CentralInterface& central;
    vc::shell::MainFramePort& frame;
    Prompter& prompter;
    vc::shell::AccountDialogs& accounts;
    vc::shell::SecurityDialogs& security;
    // Makes the chat logs into documents.
    vc::shell::DocumentsArea& documents;
    vc::shell::SoundPlayer& sounds;
    const Clock& clock;
    // The parent of the controller's boxes and dialogs (the main window).
    QWidget* dialog_parent = nullptr;
};

class CChatInterface final : public vc::shell::ChatArea, public ChatFrameServices
{
public:
    static constexpr std::int32_t kStateKind = 5;
    static constexpr std::int32_t kKeySignaturesAction = 5;
    static constexpr std::int32_t kOpenChatAction = 23;
    static constexpr std::int32_t kSendChatAction = 24;
    static constexpr std::int32_t kLeaveChatAction = 25;
    static constexpr int kMinimumParticipants = 2;

    explicit CChatInterface(const ChatInterfacePorts& ports);
    CChatInterface(const CChatInterface&) = delete;
    CChatInterface& operator=(const CChatInterface&) = delete;
    ~CChatInterface() override;

    // --- ChatArea ---
    bool Start() override;
    void Stop() override;
    void StoreState() override;
    bool RetryChatLogs() override;
    void SetLockout(bool locked_out) override;
    bool WarnOpenChats() override;
    bool IsCommandEnabled(int code) override;
    void StartNewChat(const QStringList& participants) override;
    void ActivateChatFrame(std::int64_t chat_id) override;
    void OnOpenChatResponse(Action& action, std::int64_t trust_level) override;
    void OnChatMessageResponse(Action& action) override;
    void ServerNotificationUserStatus(const QString& user_name, const QString& status) override;
    void ServerNotificationOpenChat(const QStringList& participants, const QString& creator,
                                    std::int64_t chat_id, std::int64_t trust_level) override;
    void ServerNotificationChatMessage(std::int64_t chat_id, const QString& user_name,
                                       std::unique_ptr<vellumcrest_serialized_object>& message) override;
    void ServerNotificationUserLeftChat(std::int64_t chat_id, const QString& user_name) override;

    // --- ChatFrameServices ---
    QString GetCurrentUserName() const override;
    QString GetOfficeName() const override;
    void SendChatMessage(std::uint32_t owner_id, std::int64_t chat_id,
                         std::unique_ptr<VellumcrestChat> message) override;
    void CloseChat(CChatFrame& frame, bool save_log) override;
    Prompter& GetPrompter() override { return ports_.prompter; }
    vc::shell::SoundPlayer& GetSounds() override { return ports_.sounds; }
    const COptions* GetUserOptions() override;
    SpellChecker* GetSpellChecker() override;
    const Clock& GetClock() const override { return ports_.clock; }

    void NewChat(std::int64_t chat_id, const QString& creator, const QStringList& participants,
                 std::int32_t trust_level);
    // False when the user asked to try again at the next session.
    bool TryCreateChatLog(const ChatStateInfo& record);
    bool CanChat() const;

    CChatState& GetStateObject() const;
    bool HasStateObject() const { return state_ != nullptr; }
    bool IsStarted() const { return started_; }
    // The open window of the chat, or null.
    CChatFrame* FindFrame(std::int64_t chat_id) const;

private:
    bool IsOnline() const;
    bool IsOfflineReady() const;
    // Stores the state unless the user has a null key; a failure is logged
    // and the store is owed to the next occasion.
    void Store();
    void EndChatsInWindows();
    std::vector<std::pair<std::int64_t, CChatFrame*>> OpenFrames() const;
    void Queue(std::unique_ptr<Action> action);
    void PostPump();

    ChatInterfacePorts ports_;
    bool started_ = false;
    std::unique_ptr<CChatState> state_;
    bool store_owed_ = false;
};
