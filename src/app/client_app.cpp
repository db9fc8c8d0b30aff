/*
 * Brings the client process up around its main window and takes it down again. InitInstance
 * installs the log first, so that later steps can report to it, then the fatal-error hooks, the
 * folder questions, the window and its wiring. ExitInstance takes back the log hook, the desktop
 * report hooks and the folder questions. log_installed_ tells whether that is still to be done,
 * and the destructor does it if nobody has.
 */
#include "app/client_app.h"

#include "app/about_dlg.h"
#include "app/fatal_report_mail.h"
#include "app/fatal_report_notice.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_report.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/shell/file_types.h"
#include "ui/shell/connect/connect_settings.h"

#include <QMainWindow>

// Keeps the About text's resource in every program that links the library.
// (The initialiser cannot be named inside a namespace.)
static void InitialiseAboutText()
{
    Q_INIT_RESOURCE(about_text);
}

namespace vc::app {

namespace {

constexpr int kAboutCommand = 57664;

void ForwardToTraceLog(const char* line)
{
    LogSink(line);
}

} // namespace

// own_prompter_ is declared before prompter_ and trace_log_, so it exists when they are bound to
// it. Reordering those members would break this.
CClientApp::CClientApp()
    : own_prompter_(std::make_unique<MessageBoxPrompter>()), prompter_(*own_prompter_), trace_log_(prompter_),
      reports_to_desktop_(true)
{}

CClientApp::CClientApp(Prompter& prompter, bool connect_at_start, shell::BackupArea* backup_area,
                       const Clock* backup_clock)
    : prompter_(prompter), trace_log_(prompter_), connect_at_start_(connect_at_start),
      backup_area_(backup_area), backup_clock_(backup_clock)
{}

CClientApp::~CClientApp()
{
    // The wiring was built on the window, so it goes first. main_window_ is a QPointer and reads
    // null if the window is already gone, which makes the delete harmless.
    wiring_.reset();
    delete main_window_.data();
    if (log_installed_)
        ExitInstance(0);
}

bool CClientApp::InitInstance()
{
    InitialiseAboutText();

    // Read before SetLogHook replaces it; ExitInstance needs the old hook to put it back.
    previous_log_hook_ = GetLogHook();
    InstallTraceLog(&trace_log_);
    SetLogHook(&ForwardToTraceLog);
    log_installed_ = true;

    QString data_directory;
    if (shell::GetLastProfileDataDirectory(data_directory))
        trace_log_.OpenLogFile(data_directory);

    // The report mail goes to the support desk the build names, through the
    // desktop's mail program; it always lands in the trace log, and without
    // a desk the user is told where that is.
    SetSupportMailAddress(SupportMailAddress().toStdString());
    SetFatalReportHook(&ReportFatalError);
    if (reports_to_desktop_) {
        SetFatalReportMailHook(&HandFatalReportToMailProgram);
        SetFatalReportNoticeHook(&TellWhereTheFatalReportIs);
    }
    // The optional lets the installation begin here and end in ExitInstance, not at the end of
    // this scope.
    folder_questions_installed_.emplace(folder_questions_);

    // The window needs this callback before the wiring exists, so wiring_ is looked up at each
    // command. The wiring has first claim; the About command is handled here only when the wiring
    // is absent or declines it.
    auto* window = new CMainFrame([this](int command_id) {
        if (wiring_ != nullptr && wiring_->RunCommand(command_id))
            return;
        if (command_id == kAboutCommand)
            OnAppAbout();
    });
    QString templates_folder;
    GetSpecialFolderPath(kSpecialFolderTemplates, templates_folder);
    window->MyLoadFrame(templates_folder);
    main_window_ = window;
    wiring_ =
        std::make_unique<MainFrameWiring>(*window, prompter_, backup_area_, handover_pid_, backup_clock_);
    window->ShowWindowWithPlacement(CMainFrame::kShow);
    // Asked for last, when the wiring exists and the window has been shown.
    if (connect_at_start_)
        wiring_->PostConnect();
    return true;
}

int CClientApp::ExitInstance(int exit_code)
{
    // Stands before the early return, so the folder questions are withdrawn even when no log is
    // installed. Repeating the call does no harm.
    folder_questions_installed_.reset();
    if (!log_installed_)
        return exit_code;
    SetFatalReportMailHook(nullptr);
    SetFatalReportNoticeHook(nullptr);
    // The old hook returns before the file closes, so later lines no longer pass through
    // ForwardToTraceLog.
    SetLogHook(previous_log_hook_);
    trace_log_.CloseLogFile();
    InstallTraceLog(nullptr);
    log_installed_ = false;
    return exit_code;
}

void CClientApp::OnAppAbout()
{
    CAboutDlg about(main_window_);
    about.DoModal();
}

} // namespace vc::app
