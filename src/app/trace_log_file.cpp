/*
 * Routes finished log lines to the open file and the debug target or, when neither exists, to a
 * message box. The free functions at the end forward to the installed log, and do nothing or
 * answer false or an empty path when there is none. A log can be opened repeatedly, each time
 * replacing the previous file, until it is closed; the closed flag then blocks further opening and
 * line output. Status lines take a separate path that writes to the file alone.
 */
#include "app/trace_log_file.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/prompter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::app {

namespace {

// Holds no ownership: a log that is about to be destroyed has to be replaced here first, by null
// or by another one.
std::atomic<TraceLogFile*> g_installed_log{nullptr};

bool OnUiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    // Without an application object no thread counts as the UI thread.
    return application != nullptr && QThread::currentThread() == application->thread();
}

// The log holds what the user's session did; nobody else reads it.
std::FILE* OpenForAppending(const QString& path)
{
    const QByteArray native = path.toLocal8Bit();
    // O_NOFOLLOW makes the open fail when the log's name is a symbolic link, and O_CLOEXEC keeps
    // the descriptor from programs this process starts. The mode 0600 counts only for a file
    // created here, hence the check that follows.
    const int descriptor =
        ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return nullptr;
    // A log left open to others (by an earlier version, by hand) is made
    // private before it takes a line; one that cannot be is not written.
    struct stat status
    {
    };
    // An existing log with mode 0644 has the group and other bits 0044 set, so it is changed to
    // 0600; one already at 0600 skips the fchmod.
    if (::fstat(descriptor, &status) != 0 ||
        ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(descriptor, S_IRUSR | S_IWUSR) != 0)) {
        ::close(descriptor);
        return nullptr;
    }
    // On success the stream owns the descriptor and fclose closes both; only a failed fdopen
    // leaves it to be closed by hand.
    std::FILE* file = ::fdopen(descriptor, "a");
    if (file == nullptr)
        ::close(descriptor);
    return file;
}

} // namespace

TraceLogFile::TraceLogFile(Prompter& prompter) : prompter_(prompter) {}

TraceLogFile::~TraceLogFile()
{
    CloseLogFile();
}

bool TraceLogFile::OpenLogFile(const QString& folder)
{
    std::lock_guard guard(lock_);
    if (closed_)
        return false;
    path_ = folder;
    // An empty folder gets no slash, so the bare name is taken from the working directory and not
    // from the root.
    if (!path_.isEmpty() && !path_.endsWith(QLatin1Char('/')))
        path_ += QLatin1Char('/');
    path_ += QLatin1String(kLogFileName);
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    file_ = OpenForAppending(path_);
    if (file_ != nullptr)
        return true;
    // Kept for the message, because path_ is emptied before the failure is reported: it may name
    // an open file only.
    const QString tried = path_;
    path_.clear();
    LogMessage(QStringLiteral("failed to open log file: %1").arg(tried).toStdString());
    return false;
}

QString TraceLogFile::GetLogFilePath() const
{
    std::lock_guard guard(lock_);
    return path_;
}

void TraceLogFile::CloseLogFile()
{
    std::lock_guard guard(lock_);
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    path_.clear();
    debug_target_ = nullptr;
    closed_ = true;
}

void TraceLogFile::SetDebugMessageTarget(DebugMessageTarget target)
{
    std::lock_guard guard(lock_);
    debug_target_ = std::move(target);
}

void TraceLogFile::LogSink(const char* line)
{
    if (line == nullptr)
        return;
    {
        std::lock_guard guard(lock_);
        if (closed_)
            return;
        if (file_ != nullptr) {
            std::fputs(line, file_);
            std::fputc('\n', file_);
            std::fflush(file_);
        }
        if (debug_target_)
            debug_target_(QString::fromUtf8(line));
        // The box is the last resort: either destination alone suppresses it.
        if (file_ != nullptr || debug_target_)
            return;
    }
    // Outside the lock: a modal box must not hold up the threads that log.
    ShowInMessageBox(QString::fromUtf8(line));
}

void TraceLogFile::WriteStatusLine(const QString& text, const QStringList& details)
{
    std::lock_guard guard(lock_);
    if (file_ == nullptr)
        return;
    // The same line form as the trace log's own: local time, " - ", text.
    const std::string stamp = FormatLocalTime(std::time(nullptr)) + " - ";
    // Empty entries are dropped, and the remaining ones share a single stamp, taken once above.
    for (const QString& line : QStringList{text} + details) {
        if (line.isEmpty())
            continue;
        std::fputs((stamp + line.toStdString()).c_str(), file_);
        std::fputc('\n', file_);
    }
    std::fflush(file_);
}

void TraceLogFile::ShowInMessageBox(const QString& line)
{
    if (OnUiThread()) {
        prompter_.Prompt(nullptr, line, QStringLiteral("Vellumcrest"), PromptIcon::Information,
                         PromptButtons::Ok);
        return;
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    // The queued call captures the prompter and not this log, which may be gone by the time the
    // event loop runs it.
    Prompter* prompter = &prompter_;
    QMetaObject::invokeMethod(
        application,
        [prompter, line] {
            prompter->Prompt(nullptr, line, QStringLiteral("Vellumcrest"), PromptIcon::Information,
                             PromptButtons::Ok);
        },
        Qt::QueuedConnection);
}

void InstallTraceLog(TraceLogFile* log)
{
    g_installed_log.store(log);
}

TraceLogFile* InstalledTraceLog()
{
    return g_installed_log.load();
}

bool OpenLogFile(const QString& folder)
{
    TraceLogFile* log = InstalledTraceLog();
    return log != nullptr && log->OpenLogFile(folder);
}

QString GetLogFilePath()
{
    TraceLogFile* log = InstalledTraceLog();
    return log != nullptr ? log->GetLogFilePath() : QString();
}

void CloseLogFile()
{
    if (TraceLogFile* log = InstalledTraceLog())
        log->CloseLogFile();
}

void LogSink(const char* line)
{
    if (TraceLogFile* log = InstalledTraceLog())
        log->LogSink(line);
}

void WriteStatusLine(const QString& text, const QStringList& details)
{
    if (TraceLogFile* log = InstalledTraceLog())
        log->WriteStatusLine(text, details);
}

} // namespace vc::app
