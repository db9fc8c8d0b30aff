#pragma once
// The sounds of the shell (a user logging in, a new message, a chat line).
#include <QString>

namespace vc::shell {

enum class ShellSound {
    UserOnline,
    UserOffline,
    NewMessage,
    ChatMessage,
    Alert,
    // The built-in sound of newly unread documents.
    NewDocument,
};

class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void Play(ShellSound sound) = 0;
    // A sound file the user chose, asynchronously; the caller has checked
    // that it is a regular file. A file that cannot be played is skipped.
    virtual void PlayFile(const QString& path) { (void)path; }
};

// Plays nothing.
class SilentSoundPlayer : public SoundPlayer
{
public:
    void Play(ShellSound) override {}
};

} // namespace vc::shell
