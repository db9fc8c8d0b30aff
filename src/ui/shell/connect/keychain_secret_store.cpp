/*
 * Stores, loads and removes secrets through asynchronous QtKeychain jobs that are made to look
 * synchronous. Each operation creates a job, lets RunAndWait spin a local event loop until an
 * answer or the timeout, reads the outcome, and then releases the job before zeroing its own
 * bytes. That order matters because QByteArray shares its data. When built without the library,
 * every operation simply reports failure.
 */
#include "ui/shell/connect/keychain_secret_store.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <QByteArray>

#include <cstring>

#if defined(VC_HAVE_QTKEYCHAIN)
#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <qt6keychain/keychain.h>

#include <memory>
#endif

namespace vc::shell {

namespace {

#if defined(VC_HAVE_QTKEYCHAIN)

// Our copy is the only one once the job is gone, so data() does not detach.
void Wipe(QByteArray& bytes)
{
    // data() on a shared array would detach, and the zeros would then go into a fresh copy.
    if (!bytes.isEmpty())
        std::memset(bytes.data(), 0, static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}

constexpr const char* kProbeKey = "Availability Probe";

constexpr const char* kFinishedProperty = "vcFinished";

// A finished job goes at once, so that the bytes it shared with us are ours
// alone to zero. One still running when the wait ended may yet call back into
// itself: it deletes itself once it finishes.
struct JobDeleter
{
    // Relies on the property RunAndWait sets; a job that was never run counts as unfinished.
    void operator()(QKeychain::Job* job) const
    {
        if (job->property(kFinishedProperty).toBool())
            delete job;
        else
            job->setAutoDelete(true);
    }
};

// Runs the job and waits for it; false when it did not finish in time (its
// error is then OtherError for the caller's purposes).
bool RunAndWait(QKeychain::Job& job)
{
    // Jobs delete themselves after finishing by default, which would leave the caller reading
    // error() from a dead object.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // The loop is the timer's context, so a timer still pending when this function returns is
    // dropped with it.
    QTimer::singleShot(KeychainSecretStore::kTimeoutMilliseconds, &loop, &QEventLoop::quit);
    job.start();
    // Skips the wait if the job has already answered within start(); a quit() before exec() has no
    // effect, and the loop would run until the timeout. User input is held back so that a click
    // cannot re-enter the dialog meanwhile.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The lambda refers to locals of this function, so a late answer must not reach it.
    QObject::disconnect(&job, nullptr, &loop, nullptr);
    job.setProperty(kFinishedProperty, finished);
    return finished;
}

void LogFailure(const char* function, const QString& key, const QKeychain::Job& job, bool finished)
{
    const QByteArray reason = finished ? job.errorString().toUtf8() : QByteArray("no answer in time");
    LogMessageFormat("%s: keychain entry %s: %s", function, key.toUtf8().constData(), reason.constData());
}

#endif

} // namespace

const char* KeychainSecretStore::BackendName()
{
#if defined(VC_HAVE_QTKEYCHAIN)
    return "QtKeychain";
#else
    return "none";
#endif
}

#if defined(VC_HAVE_QTKEYCHAIN)

// The probe entry need not exist, since "not found" also proves that the service replied. Error
// and data are copied out before reset() ends the job.
bool KeychainSecretStore::IsAvailable() const
{
    std::unique_ptr<QKeychain::ReadPasswordJob, JobDeleter> job(new QKeychain::ReadPasswordJob(kService));
    job->setKey(kProbeKey);
    const bool finished = RunAndWait(*job);
    const QKeychain::Error error = job->error();
    QByteArray answer = job->binaryData();
    job.reset();
    Wipe(answer);
    return finished && (error == QKeychain::NoError || error == QKeychain::EntryNotFound);
}

// The secret is unmasked into bytes for the request, and those are wiped whether or not storing
// succeeded.
bool KeychainSecretStore::Store(const QString& key, const ObfuscatedString& passphrase)
{
    QByteArray bytes(passphrase.GetLength(), '\0');
    for (std::int32_t index = 0; index < passphrase.GetLength(); ++index)
        bytes[index] = passphrase.GetAt(index);
    std::unique_ptr<QKeychain::WritePasswordJob, JobDeleter> job(new QKeychain::WritePasswordJob(kService));
    job->setKey(key);
    job->setBinaryData(bytes);
    const bool finished = RunAndWait(*job);
    const bool stored = finished && job->error() == QKeychain::NoError;
    if (!stored)
        LogFailure("KeychainSecretStore::Store", key, *job, finished);
    job.reset();
    Wipe(bytes);
    return stored;
}

// The caller's passphrase is replaced only when an entry was found and is otherwise left alone. A
// missing entry returns false without a log line, being a normal case, and so does a timeout.
bool KeychainSecretStore::Load(const QString& key, ObfuscatedString& passphrase)
{
    std::unique_ptr<QKeychain::ReadPasswordJob, JobDeleter> job(new QKeychain::ReadPasswordJob(kService));
    job->setKey(key);
    const bool finished = RunAndWait(*job);
    const bool found = finished && job->error() == QKeychain::NoError;
    if (finished && job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        LogFailure("KeychainSecretStore::Load", key, *job, finished);
    QByteArray bytes = found ? job->binaryData() : QByteArray();
    job.reset();
    if (found) {
        passphrase.Empty();
        for (const char character : std::as_const(bytes))
            passphrase.AppendChar(character);
    }
    Wipe(bytes);
    return found;
}

// Removing an entry that does not exist counts as success, as the wanted state is already reached.
bool KeychainSecretStore::Remove(const QString& key)
{
    std::unique_ptr<QKeychain::DeletePasswordJob, JobDeleter> job(new QKeychain::DeletePasswordJob(kService));
    job->setKey(key);
    const bool finished = RunAndWait(*job);
    const bool removed =
        finished && (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound);
    if (!removed)
        LogFailure("KeychainSecretStore::Remove", key, *job, finished);
    return removed;
}

#else

bool KeychainSecretStore::IsAvailable() const
{
    return false;
}

bool KeychainSecretStore::Store(const QString&, const ObfuscatedString&)
{
    return false;
}

bool KeychainSecretStore::Load(const QString&, ObfuscatedString&)
{
    return false;
}

bool KeychainSecretStore::Remove(const QString&)
{
    return false;
}

#endif

} // namespace vc::shell
