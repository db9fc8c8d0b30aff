#pragma once
// Platform ports for shell tests: a wait counter, a secret store in memory,
// a sound player,
// file probe, secure deleter and mail sender that record what they were
// asked and answer from fields the test sets.
#include "support/shell/call_log.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/shell/ports/file_probe.h"
#include "ui/shell/ports/mail_sender.h"
#include "ui/shell/ports/secret_store.h"
#include "ui/shell/ports/secure_deleter.h"
#include "ui/shell/ports/sound_player.h"

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace vc::test {

// Counts the waits instead of showing the hourglass.
class WaitCounter : public WaitIndicator
{
public:
    void BeginWait() override
    {
        ++begun;
        ++depth;
    }
    void EndWait() override { --depth; }
    void ResetWait() override
    {
        ++resets;
        depth = 0;
    }
    int begun = 0;
    int depth = 0;
    int resets = 0;
};

class FakeSecretStore : public vc::shell::SecretStore, public CallLog
{
public:
    bool available = true;
    bool refuse_store = false; // a keychain that answers but keeps nothing

    bool IsAvailable() const override { return available; }
    bool Store(const QString& key, const ObfuscatedString& passphrase) override
    {
        Record("Store " + key.toStdString());
        if (!available || refuse_store)
            return false;
        secrets_[key] = passphrase;
        return true;
    }
    bool Load(const QString& key, ObfuscatedString& passphrase) override
    {
        const auto found = secrets_.find(key);
        if (!available || found == secrets_.end())
            return false;
        passphrase = found->second;
        return true;
    }
    bool Remove(const QString& key) override
    {
        Record("Remove " + key.toStdString());
        return available && secrets_.erase(key) != 0;
    }
    bool Holds(const QString& key) const { return secrets_.count(key) != 0; }

private:
    std::map<QString, ObfuscatedString> secrets_;
};

class FakeSoundPlayer : public vc::shell::SoundPlayer
{
public:
    void Play(vc::shell::ShellSound sound) override { played.push_back(sound); }
    std::vector<vc::shell::ShellSound> played;
    void PlayFile(const QString& path) override { played_files.push_back(path); }
    std::vector<QString> played_files;
};

class FakeFileProbe : public vc::shell::FileProbe
{
public:
    std::set<QString> existing;
    std::set<QString> busy;
    std::set<QString> not_wipeable;

    bool Exists(const QString& path) const override { return existing.count(path) != 0; }
    bool IsFileFree(const QString& path) const override { return busy.count(path) == 0; }
    bool CanSecureDeleteIfCompressed(const QString& path) const override
    {
        return not_wipeable.count(path) == 0;
    }
};

class FakeSecureDeleter : public vc::shell::SecureDeleter, public CallLog
{
public:
    std::set<QString> unmovable; // EnqueueFile refuses these
    std::set<QString> not_empty; // SecureRemoveDirectory refuses these
    // EnqueueFile takes the file away from its path, as the real queue moves
    // it into the wipe folder at once.
    bool moves_files = false;
    // Runs once the file is taken (what else changes on disk meanwhile).
    std::function<void(const QString&)> after_enqueue;
    std::vector<QString> queued;
    // How many of the queued files (from the first) the worker has finished.
    std::size_t wiped = 0;
    std::vector<std::uint8_t> seed;
    bool running = false;

    void Seed(const std::uint8_t* bytes) override
    {
        Record("Seed");
        seed.assign(bytes, bytes + kSeedBytes);
    }
    void Start(const QString&, int wipe_procedure, int pass_count) override
    {
        Record("Start " + std::to_string(wipe_procedure) + " " + std::to_string(pass_count));
        running = true;
    }
    void Stop() override
    {
        Record("Stop");
        running = false;
    }
    bool EnqueueFile(const QString& path) override
    {
        if (unmovable.count(path) != 0)
            return false;
        if (moves_files)
            std::remove(path.toStdString().c_str());
        queued.push_back(path);
        if (after_enqueue)
            after_enqueue(path);
        return true;
    }
    std::size_t GetQueueCount() const override { return queued.size() - wiped; }
    bool IsIdle() const override { return queued.size() == wiped; }
    void RequestFlushNotice() override { Record("RequestFlushNotice"); }
    bool SecureRemoveDirectory(const QString& folder) override
    {
        Record("SecureRemoveDirectory " + folder.toStdString());
        return not_empty.count(folder) == 0;
    }
};

class FakeMailSender : public vc::shell::MailSender
{
public:
    bool available = true;
    bool protects_content = false;
    bool hands_over = false;
    bool refuse = false;
    std::vector<vc::shell::MailMessage> sent;

    bool IsAvailable() const override { return available; }
    bool ProtectsContent() const override { return protects_content; }
    bool HandsOver() const override { return hands_over; }
    vc::Status Send(const vc::shell::MailMessage& message) override
    {
        if (refuse || !available)
            return vc::Status::refused("the mail transport refused the message");
        sent.push_back(message);
        return vc::Status::ok();
    }
};

} // namespace vc::test
