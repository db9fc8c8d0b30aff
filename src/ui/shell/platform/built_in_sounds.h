#pragma once
// The program's own sounds: short tones made at run time as WAV files
// (16-bit mono PCM), so that no sound file can be missing or foreign.
#include "ui/shell/ports/sound_player.h"

#include <QByteArray>

namespace vc::shell {

inline constexpr int kBuiltInSoundRate = 22050;

// A complete WAV file: the RIFF header and the samples of the sound's tones.
QByteArray BuiltInSoundWave(ShellSound sound);

} // namespace vc::shell
