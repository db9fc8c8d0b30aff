#pragma once
// The trace log's destination in the program: every finished trace-log line
// goes to the open log file (appended, flushed line by line, readable by the
// user alone), to the log pane through the central interface while the main
// window publishes one, and otherwise to a message box.
//
// Every thread writes trace-log lines; one recursive lock serialises the file
// and the targets (recursive because a failed open reports itself through the
// trace log while holding it). A message box is only ever shown on the UI
// thread: a line written elsewhere is posted there, so the writing thread
// never waits for the user. Closing ends the log for good: later lines go
// nowhere.
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <mutex>

class Prompter;

namespace vc::app {

inline constexpr const char* kLogFileName = "vellumcrest_log.txt";

class TraceLogFile
{
public:
    // Receives a line for the log pane; may be called from any thread.
    using DebugMessageTarget = std::function<void(const QString& line)>;

    // The prompter shows lines that have no other destination; it outlives the log.
    explicit TraceLogFile(Prompter& prompter);
    ~TraceLogFile();
    TraceLogFile(const TraceLogFile&) = delete;
    TraceLogFile& operator=(const TraceLogFile&) = delete;

    // Opens "<folder>/vellumcrest_log.txt" for appending, closing a file still
    // open. On failure writes "failed to open log file: <path>" through the
    // trace log, empties the path and answers false.
    bool OpenLogFile(const QString& folder);
    // The open file's path, or empty.
    QString GetLogFilePath() const;
    void CloseLogFile();

    // Set by the main window while its central interface exists; empty unsets.
    void SetDebugMessageTarget(DebugMessageTarget target);

    // One finished line, from any thread.
    void LogSink(const char* line);
    // A status line with its details, into the open file alone (never a
    // message box): the record of what the window told the user.
    void WriteStatusLine(const QString& text, const QStringList& details);

private:
    void ShowInMessageBox(const QString& line);

    Prompter& prompter_;
    mutable std::recursive_mutex lock_;
    QString path_;
    std::FILE* file_ = nullptr;
    DebugMessageTarget debug_target_;
    bool closed_ = false;
};

// The program's one log, installed by the application object: the hook
// functions below reach it; without one they do nothing.
void InstallTraceLog(TraceLogFile* log);
TraceLogFile* InstalledTraceLog();

bool OpenLogFile(const QString& folder);
QString GetLogFilePath();
void CloseLogFile();
// The trace-log hook (SetLogHook).
void LogSink(const char* line);
// The window's status lines while it has no log pane to show them.
void WriteStatusLine(const QString& text, const QStringList& details);

} // namespace vc::app
