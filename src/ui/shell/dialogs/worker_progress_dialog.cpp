/*
 * Runs a derived dialog's Work on its own thread and keeps the window out of sight until a delay
 * has passed. exec first spins a hidden event loop; OnDelayPassed leaves it to show the window,
 * while done leaves it with the stored result. The joinable state of thread_ is what tells whether
 * a run is still open, so finishing, cancelling and killing each join it, and whichever comes
 * first turns the others into no-ops. The flags besides cancel_ are plain bools and belong to the
 * user-interface thread.
 */
#include "ui/shell/dialogs/worker_progress_dialog.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/shell/dialogs/input_blocker.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>

#include <pthread.h>

#include <string>
#include <system_error>

namespace {

// The system keeps 15 characters of a thread's name.
void NameThisThread(const std::string& name)
{
    // The call rejects a longer name outright, so without the cut the thread would keep its old
    // name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

void BringMainWindowOfForward(QWidget* widget)
{
    // Starts at the parent and stops at the first main window upwards; with none, nothing happens.
    for (QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* main_window = qobject_cast<QMainWindow*>(parent)) {
            if (main_window->isMinimized())
                main_window->setWindowState(main_window->windowState() & ~Qt::WindowMinimized);
            main_window->raise();
            main_window->activateWindow();
            return;
        }
    }
}

} // namespace

bool CWorkerProgressDialog::Registration::GetKilled()
{
    if (killed())
        return true;
    if (dialog_.brings_main_window_forward_)
        BringMainWindowOfForward(&dialog_);
    return false;
}

// The worker is joined before the dialog ends, so no Work is running when the caller gets its
// result. A dialog that is neither open nor in its hidden loop is just marked, and GetKilled then
// answers true when it is opened.
void CWorkerProgressDialog::Registration::Kill()
{
    if (dialog_.worker_running()) {
        WaitCursor wait(*dialog_.waits_);
        dialog_.StopWorker();
    }
    if (dialog_.IsWindowOpen() || dialog_.hidden_loop_running_)
        dialog_.EndDialog(kKilledResult);
    MarkKilled();
}

CWorkerProgressDialog::CWorkerProgressDialog(QWidget* parent)
    : Dialog(parent), registration_(*this), target_(this), waits_(&DefaultWaitIndicator()),
      delay_(&own_delay_)
{
    SetRegistration(&registration_);
}

CWorkerProgressDialog::~CWorkerProgressDialog()
{
    // Stopped first, so the delay cannot call OnDelayPassed on an object being destroyed. The join
    // must also happen by here, since destroying a joinable std::thread terminates the program.
    delay_->Stop();
    StopWorker();
}

void CWorkerProgressDialog::SetWorkerServices(WaitIndicator& waits, DelayTimer& delay)
{
    waits_ = &waits;
    delay_ = &delay;
}

std::string CWorkerProgressDialog::LastNamePart(const std::string& name, const char* separators)
{
    // For "docs/a//" with "/" the last other character is at 5 and the separator before it at 4,
    // so one character from 5 is kept: "a". A name made up of separators gives an empty text.
    const std::size_t end = name.find_last_not_of(separators);
    if (end == std::string::npos)
        return {};
    const std::size_t separator = name.find_last_of(separators, end);
    const std::size_t start = separator == std::string::npos ? 0 : separator + 1;
    return name.substr(start, end - start + 1);
}

QString CWorkerProgressDialog::FileCountText(std::size_t index, std::size_t count)
{
    return QString::asprintf("File %d of %d:", static_cast<int>(index + 1), static_cast<int>(count));
}

void CWorkerProgressDialog::AddItemLine(QBoxLayout& column, QLabel& line, int id)
{
    line.setTextFormat(Qt::PlainText);
    SetControlId(&line, id);
    column.addWidget(&line);
}

void CWorkerProgressDialog::AddProgressBar(QBoxLayout& column, QProgressBar& bar, int id)
{
    bar.setTextVisible(false);
    SetControlId(&bar, id);
    column.addWidget(&bar);
}

void CWorkerProgressDialog::AddCancelRow(QBoxLayout& column, QPushButton& button, const QString& text)
{
    button.setText(text);
    button.setAutoDefault(false);
    SetControlId(&button, kIdCancel);
    connect(&button, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(&button);
    column.addLayout(row);
}

std::uintptr_t CWorkerProgressDialog::engine_notification_target()
{
    return engine_notification_user_data(&target_);
}

void CWorkerProgressDialog::StartWorker(const char* thread_name, const char* function)
{
    // Copied, so the new thread owns its name and does not read the caller's pointer later.
    const std::string name = thread_name;
    try {
        thread_ = std::thread([this, name] {
            NameThisThread(name);
            Work();
        });
    } catch (const std::system_error&) {
        VC_FATAL_TEXT(function, "the worker thread could not start");
    }
    delay_->Start(kWorkerDialogShowDelayMilliseconds, [this] { OnDelayPassed(); });
}

void CWorkerProgressDialog::StopWorker()
{
    if (!thread_.joinable())
        return;
    // Set before the join; otherwise the join would wait for the whole work instead of its next
    // look at the flag.
    cancel_ = true;
    thread_.join();
}

bool CWorkerProgressDialog::FinishWorker()
{
    // A cancel or the end of the session may have ended the work first.
    if (!thread_.joinable() || ended_)
        return false;
    // From here worker_running() is false, so a late Cancel or Kill finds nothing to stop.
    thread_.join();
    input_blocker_.reset();
    return true;
}

void CWorkerProgressDialog::EndWhenWorkerFinished()
{
    if (FinishWorker())
        EndDialog(kIdOk);
}

void CWorkerProgressDialog::CancelWork()
{
    WaitCursor wait(*waits_);
    StopWorker();
    EndDialog(kIdCancel);
}

void CWorkerProgressDialog::OnCancel()
{
    if (!worker_running())
        return;
    CancelWork();
}

int CWorkerProgressDialog::exec()
{
    // Until the first second has passed the dialog runs its loop unseen.
    if (!may_show_ && !ended_) {
        // Modal already: the other windows take no input meanwhile.
        input_blocker_ = std::make_unique<InputBlocker>();
        // Marks the span in which done, Kill and OnDelayPassed have a hidden loop to deal with.
        hidden_loop_running_ = true;
        hidden_loop_.exec();
        hidden_loop_running_ = false;
        input_blocker_.reset();
        // Closing a window that never showed does not keep its result.
        if (ended_)
            return end_result_;
    }
    return Dialog::exec();
}

void CWorkerProgressDialog::done(int result)
{
    // Set before the loop is left, since exec reads both values right after it to choose between
    // returning and showing the window.
    ended_ = true;
    end_result_ = result;
    delay_->Stop();
    Dialog::done(result);
    if (hidden_loop_running_)
        hidden_loop_.exit();
}

void CWorkerProgressDialog::showEvent(QShowEvent* event)
{
    was_shown_ = true;
    Dialog::showEvent(event);
}

void CWorkerProgressDialog::OnDelayPassed()
{
    delay_->Stop();
    // A delay that fires after the end must not allow the window to show.
    if (ended_)
        return;
    may_show_ = true;
    if (hidden_loop_running_)
        hidden_loop_.exit();
}
