/*
 * Plays sounds through QSoundEffect when VC_HAVE_QT_MULTIMEDIA is defined; the other branch keeps
 * the same interface but starts nothing. Play writes a built-in sound to a temporary file and
 * keeps its effect for later requests, while PlayFile builds a new effect each time. Loading goes
 * on after both return, so a load error is reported later, by the handler EffectFor connects.
 */
#include "ui/shell/platform/qt_sound_player.h"

#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "ui/shell/platform/built_in_sounds.h"
#include "ui/shell/platform/sound_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <map>

#if defined(VC_HAVE_QT_MULTIMEDIA)
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#endif

namespace vc::shell {

#if defined(VC_HAVE_QT_MULTIMEDIA)

struct QtSoundPlayer::Effects
{
    // The built-in sounds are written here once, on first use.
    QTemporaryDir folder;
    // Declared after the folder, so the effects are destroyed before the files they were loaded
    // from.
    std::map<ShellSound, std::unique_ptr<QSoundEffect>> built_in;
    // The user's file being played; the next one replaces it.
    std::unique_ptr<QSoundEffect> file;
};

namespace {

std::unique_ptr<QSoundEffect> EffectFor(const QString& path)
{
    auto effect = std::make_unique<QSoundEffect>();
    QSoundEffect* raw = effect.get();
    // Connected before setSource, so an error raised during that call is caught too. The effect is
    // also the context object, so the handler ends with it and never sees a dangling pointer.
    QObject::connect(raw, &QSoundEffect::statusChanged, raw, [raw, path] {
        if (raw->status() == QSoundEffect::Error)
            (void)vc::refuse("QtSoundPlayer", "cannot play, skipped: " + path.toStdString());
    });
    effect->setSource(QUrl::fromLocalFile(path));
    return effect;
}

} // namespace

QtSoundPlayer::QtSoundPlayer() : effects_(std::make_unique<Effects>()) {}

bool QtSoundPlayer::HasAudio()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

void QtSoundPlayer::Play(ShellSound sound)
{
    ++requested_[sound];
    if (!HasAudio())
        return;
    auto& effect = effects_->built_in[sound];
    // An early return below leaves this entry null, so the next request for the sound tries again.
    if (!effect) {
        if (!effects_->folder.isValid())
            return;
        const QString path =
            effects_->folder.filePath(QStringLiteral("sound%1.wav").arg(static_cast<int>(sound)));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(BuiltInSoundWave(sound)) < 0)
            return;
        // Closing flushes the buffered bytes, so the effect reads a complete file.
        file.close();
        effect = EffectFor(path);
    }
    effect->play();
    ++started_;
}

void QtSoundPlayer::PlayFile(const QString& path)
{
    // The path is tested first, so an unplayable one is logged even without an audio output.
    if (!IsPlayableSoundFile(path) || !HasAudio())
        return;
    effects_->file = EffectFor(path);
    effects_->file->play();
    ++started_;
}

bool QtSoundPlayer::IsLoading() const
{
    const auto loading = [](const std::unique_ptr<QSoundEffect>& effect) {
        // Any status but Ready or Error counts as loading; a null entry left by a failed Play does
        // not.
        return effect && effect->status() != QSoundEffect::Ready && effect->status() != QSoundEffect::Error;
    };
    if (loading(effects_->file))
        return true;
    for (const auto& [sound, effect] : effects_->built_in)
        if (loading(effect))
            return true;
    return false;
}

#else

struct QtSoundPlayer::Effects
{
};

QtSoundPlayer::QtSoundPlayer() : effects_(std::make_unique<Effects>()) {}

bool QtSoundPlayer::HasAudio()
{
    return false;
}

void QtSoundPlayer::Play(ShellSound sound)
{
    ++requested_[sound];
}

// Nothing plays here, but a bad path still gets its log line.
void QtSoundPlayer::PlayFile(const QString& path)
{
    (void)IsPlayableSoundFile(path);
}

bool QtSoundPlayer::IsLoading() const
{
    return false;
}

#endif

// Defined here because unique_ptr needs the complete Effects type to delete it.
QtSoundPlayer::~QtSoundPlayer() = default;

int QtSoundPlayer::RequestedCount(ShellSound sound) const
{
    // A lookup with find adds no entry for a sound never requested.
    const auto found = requested_.find(sound);
    return found != requested_.end() ? found->second : 0;
}

} // namespace vc::shell
