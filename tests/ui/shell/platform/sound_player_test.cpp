// The program's sound player: its own WAV files are well formed, and a
// sound path that is no regular file is never opened.
#include "support/ui/wait_until.h"
#include "ui/shell/platform/built_in_sounds.h"
#include "ui/shell/platform/qt_sound_player.h"
#include "ui/shell/platform/sound_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vc::test {
namespace {

using vc::shell::ShellSound;

// Reads a little-endian header field at a byte offset, whatever the byte order of the machine. A
// width of 2 reads 16 bits and any other width reads 32. There is no bounds check, so the caller
// must first make sure that the array reaches past the field.
std::uint32_t Field(const QByteArray& wave, int offset, int bytes)
{
    return bytes == 2 ? qFromLittleEndian<std::uint16_t>(wave.constData() + offset)
                      : qFromLittleEndian<std::uint32_t>(wave.constData() + offset);
}

TEST(BuiltInSounds, EachIsAWellFormedShortMonoWave)
{
    for (const ShellSound sound : {ShellSound::UserOnline, ShellSound::UserOffline, ShellSound::NewMessage,
                                   ShellSound::ChatMessage, ShellSound::Alert, ShellSound::NewDocument}) {
        SCOPED_TRACE(static_cast<int>(sound));
        const QByteArray wave = vc::shell::BuiltInSoundWave(sound);
        // An ASSERT, because the fields read below reach up to byte 43. A shorter array would be
        // read past its end, and one of exactly 44 bytes would hold a header without sound.
        ASSERT_GT(wave.size(), 44);
        EXPECT_EQ(wave.left(4), "RIFF");
        EXPECT_EQ(wave.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(wave.mid(36, 4), "data");
        // The RIFF size leaves out the tag and the size field itself, which are 8 bytes. The data
        // size at offset 40 leaves out the whole 44-byte header.
        EXPECT_EQ(Field(wave, 4, 4), static_cast<std::uint32_t>(wave.size() - 8));
        EXPECT_EQ(Field(wave, 20, 2), 1u) << "PCM";
        EXPECT_EQ(Field(wave, 22, 2), 1u) << "mono";
        EXPECT_EQ(Field(wave, 24, 4), static_cast<std::uint32_t>(vc::shell::kBuiltInSoundRate));
        EXPECT_EQ(Field(wave, 34, 2), 16u);
        EXPECT_EQ(Field(wave, 40, 4), static_cast<std::uint32_t>(wave.size() - 44));
        // A 16-bit mono sample takes 2 bytes, so dividing by twice the rate gives seconds. At a
        // rate of R samples a second, the limits below allow more than R/10 and fewer than R bytes
        // of sound.
        const double seconds = double(wave.size() - 44) / (2.0 * vc::shell::kBuiltInSoundRate);
        EXPECT_GT(seconds, 0.05);
        EXPECT_LT(seconds, 0.5);
    }
    EXPECT_NE(vc::shell::BuiltInSoundWave(ShellSound::NewDocument),
              vc::shell::BuiltInSoundWave(ShellSound::NewMessage));
}

TEST(SoundFiles, OnlyRegularFilesArePlayed)
{
    QTemporaryDir folder;
    const QString regular = folder.filePath("chime.wav");
    {
        // The inner block closes the file, so its content is written out before a player reads it.
        QFile file(regular);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(vc::shell::BuiltInSoundWave(ShellSound::Alert));
    }
    const QString fifo = folder.filePath("pipe");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString device_link = folder.filePath("device");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device_link));
    const QString fifo_link = folder.filePath("pipe-link");
    ASSERT_TRUE(QFile::link(fifo, fifo_link));
    const QString regular_link = folder.filePath("chime-link.wav");
    ASSERT_TRUE(QFile::link(regular, regular_link));

    struct Case
    {
        QString path;
        bool playable;
    };
    // A link is judged by what it leads to: the one to the WAV file is playable, those to the
    // device and the pipe are not. A folder, a missing file and an empty path are refused as well.
    const Case cases[] = {
        {regular, true},
        {regular_link, true},
        {QStringLiteral("/dev/zero"), false},
        {fifo, false},
        {device_link, false},
        {fifo_link, false},
        {folder.path(), false},
        {folder.filePath("missing.wav"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(vc::shell::IsPlayableSoundFile(c.path), c.playable);
        // A new player for each case, so that its count starts at zero and shows this path alone.
        vc::shell::QtSoundPlayer player;
        player.PlayFile(c.path); // a FIFO opened here would hang the test
        // The condition covers both operands of the &&: 1 is expected for a playable file when
        // audio is available, otherwise 0. Without audio a playable file must not count as started
        // either.
        EXPECT_EQ(player.StartedCount(), c.playable && vc::shell::QtSoundPlayer::HasAudio() ? 1 : 0);
        EXPECT_TRUE(WaitUntil([&] { return !player.IsLoading(); }));
    }
}

TEST(SoundFiles, BuiltInSoundsStartWithoutFault)
{
    vc::shell::QtSoundPlayer player;
    player.Play(ShellSound::NewDocument);
    // The same sound again counts as a start of its own, so the three calls make 3 and not 2.
    player.Play(ShellSound::NewDocument);
    player.Play(ShellSound::NewMessage);
    EXPECT_EQ(player.StartedCount(), vc::shell::QtSoundPlayer::HasAudio() ? 3 : 0);
    EXPECT_TRUE(WaitUntil([&] { return !player.IsLoading(); }));
}

} // namespace
} // namespace vc::test
