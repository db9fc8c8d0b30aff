#pragma once
// What a chat window asks of the chat controller and the session: the
// names for its title and lines, sending a line, closing the chat, the
// session's prompter, sounds, options and spell checker, and the clock.
#include <QString>

#include <cstdint>
#include <memory>

class CChatFrame;
class Clock;
class COptions;
class Prompter;
class SpellChecker;
class VellumcrestChat;

namespace vc::shell {
class SoundPlayer;
}

class ChatFrameServices
{
public:
    virtual QString GetCurrentUserName() const = 0;
    virtual QString GetOfficeName() const = 0;
    virtual void SendChatMessage(std::uint32_t owner_id, std::int64_t chat_id,
                                 std::unique_ptr<VellumcrestChat> message) = 0;
    // The window was ended (EndChat) and goes; save_log asks for its log document.
    virtual void CloseChat(CChatFrame& frame, bool save_log) = 0;

    virtual Prompter& GetPrompter() = 0;
    virtual vc::shell::SoundPlayer& GetSounds() = 0;
    // The user's options, or null while none are loaded.
    virtual const COptions* GetUserOptions() = 0;
    // Null when the session has none.
    virtual SpellChecker* GetSpellChecker() = 0;
    virtual const Clock& GetClock() const = 0;

protected:
    ChatFrameServices() = default;
    ChatFrameServices(const ChatFrameServices&) = default;
    ChatFrameServices& operator=(const ChatFrameServices&) = default;
    ~ChatFrameServices() = default;
};
