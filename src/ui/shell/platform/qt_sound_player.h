#pragma once
// The program's sound player: the built-in sounds and the sound files the
// user chose, played asynchronously through the desktop's audio output.
// Only regular files are opened (a device or a FIFO could block for good);
// a file that cannot be played is logged and skipped. Built without
// QtMultimedia, or without an audio output, it plays nothing.
#include "ui/shell/ports/sound_player.h"

#include <map>
#include <memory>

namespace vc::shell {

class QtSoundPlayer final : public SoundPlayer
{
public:
    QtSoundPlayer();
    QtSoundPlayer(const QtSoundPlayer&) = delete;
    QtSoundPlayer& operator=(const QtSoundPlayer&) = delete;
    ~QtSoundPlayer() override;

    void Play(ShellSound sound) override;
    void PlayFile(const QString& path) override;

    // Whether the program was built with audio and the desktop offers an output.
    static bool HasAudio();
    // The sounds handed to the audio output so far.
    int StartedCount() const { return started_; }
    // Whether a sound is still being read in the background. A player is
    // best let go once this is false: the audio library leaks a sound that
    // is dropped while it loads.
    bool IsLoading() const;
    // How often the built-in sound was asked for, played or not (without an
    // audio output nothing plays, but the program still asked).
    int RequestedCount(ShellSound sound) const;

private:
    struct Effects;
    std::unique_ptr<Effects> effects_;
    int started_ = 0;
    std::map<ShellSound, int> requested_;
};

} // namespace vc::shell
