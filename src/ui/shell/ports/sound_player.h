#pragma once
// The sounds of the shell (a user logging in, a new message, a chat line).
namespace vc::shell {

enum class ShellSound {
    UserOnline,
    UserOffline,
    NewMessage,
    ChatMessage,
    Alert,
};

class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void Play(ShellSound sound) = 0;
};

// Plays nothing.
class SilentSoundPlayer : public SoundPlayer
{
public:
    void Play(ShellSound) override {}
};

} // namespace vc::shell
