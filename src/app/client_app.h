#pragma once
// The application object: prepares the process (trace log, fatal-error
// report, settings) and creates the main window. main builds the
// QApplication and one CClientApp; the command line is not read.
//
// The trace log: from InitInstance on, every trace-log line goes to the log
// file in the data directory of the last used connection profile (when it
// names one), and lines with no file and no log pane show in a message box.
// ExitInstance closes the log and puts back the log hook found before.
//
// Folder questions (create a missing folder, and so on) are asked through
// the application's prompter from InitInstance to ExitInstance.
//
// A fatal error's report goes to the trace log; the program also hands it to
// the desktop (a mail to the support desk, or a notice saying where the log
// is), which an application object made for a test leaves out.
#include "app/trace_log_file.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/ports/folder_questions.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>

class Clock;
class Prompter;

namespace vc::shell {
class BackupArea;
} // namespace vc::shell

namespace vc::app {

class MainFrameWiring;

class CClientApp
{
public:
    // The program: message boxes through QMessageBox.
    CClientApp();
    // Tests answer the message boxes; the prompter outlives the application
    // object. The program connects at start; a test asks for it. A test may
    // also run the window with its own backup area, and the backup
    // controller on its own clock (each outlives this object); without them
    // the window's backup controller runs on the system clock.
    explicit CClientApp(Prompter& prompter, bool connect_at_start = false,
                        shell::BackupArea* backup_area = nullptr, const Clock* backup_clock = nullptr);
    ~CClientApp();
    CClientApp(const CClientApp&) = delete;
    CClientApp& operator=(const CClientApp&) = delete;

    // Names the window's hand-over socket after another pid than ours;
    // before InitInstance. For tests that run two windows in one process.
    void SetHandoverSocketPid(std::int64_t pid) { handover_pid_ = pid; }
    // True when the main window exists and is shown.
    bool InitInstance();
    // Closes the trace log; answers the exit code to end the process with.
    int ExitInstance(int exit_code);

    // The About box, modal, owned by the main window.
    void OnAppAbout();

    QMainWindow* MainWindow() const { return main_window_; }
    // What the window runs its session with; none before InitInstance.
    MainFrameWiring* Wiring() const { return wiring_.get(); }
    TraceLogFile& TraceLog() { return trace_log_; }

private:
    std::unique_ptr<Prompter> own_prompter_;
    Prompter& prompter_;
    TraceLogFile trace_log_;
    PrompterFolderQuestions folder_questions_{prompter_};
    std::optional<ScopedFolderPrompter> folder_questions_installed_;
    LogHook previous_log_hook_ = nullptr;
    bool log_installed_ = false;
    bool connect_at_start_ = true;
    bool reports_to_desktop_ = false;
    shell::BackupArea* backup_area_ = nullptr;
    const Clock* backup_clock_ = nullptr;
    std::int64_t handover_pid_ = -1;
    QPointer<QMainWindow> main_window_;
    std::unique_ptr<MainFrameWiring> wiring_;
};

} // namespace vc::app
