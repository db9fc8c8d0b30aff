/*
 * Turns a sound's short list of tones into a complete WAV file in memory. TonesOf gives the
 * pitches and lengths, BuiltInSoundWave renders them one after another as 16-bit samples, and
 * AppendLittleEndian writes the header numbers and samples. The samples are made first because the
 * header needs their total size.
 */
#include "ui/shell/platform/built_in_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace vc::shell {
namespace {

struct Tone
{
    double hertz;
    int milliseconds;
};

std::vector<Tone> TonesOf(ShellSound sound)
{
    switch (sound) {
    case ShellSound::UserOnline:
        return {{660, 90}, {880, 120}};
    case ShellSound::UserOffline:
        return {{880, 90}, {660, 120}};
    case ShellSound::NewMessage:
        return {{988, 80}, {1319, 140}};
    case ShellSound::ChatMessage:
        return {{1175, 70}};
    case ShellSound::Alert:
        return {{440, 200}};
    case ShellSound::NewDocument:
        return {{784, 80}, {1047, 80}, {1319, 120}};
    }
    return {{440, 100}};
}

// Writes the low byte first, as WAV requires: 22050 is 0x5622 and goes out in four bytes as 22 56
// 00 00.
void AppendLittleEndian(QByteArray& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray BuiltInSoundWave(ShellSound sound)
{
    std::vector<std::int16_t> samples;
    for (const Tone& tone : TonesOf(sound)) {
        const int count = kBuiltInSoundRate * tone.milliseconds / 1000;
        // The fade is an eighth of the tone at each end: 200 ms gives 4410 samples and a fade of
        // 551. A tone needs at least 8 samples, or fade becomes 0 and the envelope divides by it.
        const int fade = count / 8; // soft edges, no clicks
        for (int i = 0; i < count; ++i) {
            const double envelope = std::min({1.0, double(i) / fade, double(count - i) / fade});
            const double phase = 2.0 * std::numbers::pi * tone.hertz * i / kBuiltInSoundRate;
            samples.push_back(static_cast<std::int16_t>(std::lround(9000.0 * envelope * std::sin(phase))));
        }
    }
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t));
    QByteArray wave;
    wave.reserve(static_cast<qsizetype>(44 + data_bytes));
    wave.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes, so it is the 44 header bytes less 8, plus
    // the data.
    AppendLittleEndian(wave, 36 + data_bytes, 4);
    wave.append("WAVEfmt ");
    AppendLittleEndian(wave, 16, 4);                    // format chunk size
    AppendLittleEndian(wave, 1, 2);                     // PCM
    AppendLittleEndian(wave, 1, 2);                     // mono
    AppendLittleEndian(wave, kBuiltInSoundRate, 4);     // samples per second
    AppendLittleEndian(wave, kBuiltInSoundRate * 2, 4); // bytes per second
    AppendLittleEndian(wave, 2, 2);                     // block align
    AppendLittleEndian(wave, 16, 2);                    // bits per sample
    wave.append("data");
    AppendLittleEndian(wave, data_bytes, 4);
    for (const std::int16_t sample : samples)
        AppendLittleEndian(wave, static_cast<std::uint16_t>(sample), 2);
    return wave;
}

} // namespace vc::shell
