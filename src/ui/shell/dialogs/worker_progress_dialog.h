#pragma once
// The base of the modal progress dialogs whose work runs on a worker thread
// (storing and restoring the local state, rebuilding versions, searching):
// the window stays hidden for its first second, so short work shows nothing,
// and the other windows take no input meanwhile, as while it shows.
//
// A derived dialog starts the worker from OnInitDialog with StartWorker; the
// worker runs Work, polls cancel_flag() and reports to the dialog by posted
// messages only (to message_target()), and the dialog ends the run when the
// worker's end message arrives (FinishWorker, then EndDialog). Derived
// destructors call StopWorker first, since Work uses their members.
//
// Killed by the pop-up registry: before it ran, nothing starts and the
// answer is -2; while running, the cancel flag is set, the worker is waited
// for under the wait cursor and the answer is -2. A worker thread that
// cannot start is fatal.
#include "ui/components/dialogs/dialog.h"
#include "ui/components/messages/window_message_target.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/shell/dialogs/delay_timer.h"

#include <QEventLoop>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class InputBlocker;
class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class WaitIndicator;

inline constexpr int kWorkerDialogShowDelayMilliseconds = 1000;

class CWorkerProgressDialog : public Dialog
{
    Q_OBJECT

public:
    explicit CWorkerProgressDialog(QWidget* parent);
    ~CWorkerProgressDialog() override;

    // The wait cursor of a cancel and the first second's delay (both outlive
    // the dialog); without them the program's own.
    void SetWorkerServices(WaitIndicator& waits, DelayTimer& delay);

    bool cancel_requested() const { return cancel_.load(); }
    // Whether the window has ever been shown.
    bool was_shown() const { return was_shown_; }

    int exec() override;
    void done(int result) override;

protected:
    // The last part of a name or path for the item line: what follows the
    // last of the separators, trailing separators dropped (names from other
    // users may end with one).
    static std::string LastNamePart(const std::string& name, const char* separators);
    // "File 2 of 5:", the counter line of the item at index.
    static QString FileCountText(std::size_t index, std::size_t count);
    // Runs on the worker thread.
    virtual void Work() = 0;

    // The parts of the dialogs' column: the item line in plain text, since
    // it names documents other users may have named; a bar without a text
    // of its own; the row of the button that cancels (through OnCancel),
    // right-aligned, which Enter does not reach (these dialogs do not close
    // on Enter).
    void AddItemLine(QBoxLayout& column, QLabel& line, int id);
    void AddProgressBar(QBoxLayout& column, QProgressBar& bar, int id);
    void AddCancelRow(QBoxLayout& column, QPushButton& button, const QString& text);

    // Opening the dialog then raises the main window it belongs to (and
    // restores it when minimised), so the user sees what the check is for.
    void SetBringsMainWindowForward() { brings_main_window_forward_ = true; }
    // Starts Work on a thread of that name (the system keeps 15 characters)
    // and the first second's delay; `function` names a failure to start.
    void StartWorker(const char* thread_name, const char* function);
    // Sets the cancel flag and waits for the worker; nothing when none runs.
    void StopWorker();
    // On the worker's end message: waits for the thread to end and answers
    // true, or false when a cancel or a kill has ended the run already.
    bool FinishWorker();
    // On the worker's end message: ends the dialog with kIdOk, unless a
    // cancel or a kill has ended the run already.
    void EndWhenWorkerFinished();
    // Cancel by the user: the wait cursor, the worker stopped and waited
    // for, then the dialog ends with kIdCancel.
    void CancelWork();
    // Cancel while the worker runs is CancelWork; after its end, nothing.
    void OnCancel() override;

    bool worker_running() const { return thread_.joinable(); }
    std::atomic<bool>& cancel_flag() { return cancel_; }
    MessageTarget* message_target() { return &target_; }
    // The user data of PostEngineNotification that names this dialog.
    std::uintptr_t engine_notification_target();
    WaitIndicator& waits() const { return *waits_; }

    void showEvent(QShowEvent* event) override;

private:
    class Registration : public RegisteredPopup
    {
    public:
        explicit Registration(CWorkerProgressDialog& dialog) : dialog_(dialog) {}
        bool GetKilled() override;
        void Kill() override;

    private:
        CWorkerProgressDialog& dialog_;
    };

    void OnDelayPassed();

    Registration registration_;
    WindowMessageTarget target_;
    QtDelayTimer own_delay_;
    WaitIndicator* waits_;
    DelayTimer* delay_;

    std::atomic<bool> cancel_{false};
    std::thread thread_;

    bool may_show_ = false;
    QEventLoop hidden_loop_;
    std::unique_ptr<InputBlocker> input_blocker_;
    bool hidden_loop_running_ = false;
    bool ended_ = false;
    int end_result_ = 0;
    bool was_shown_ = false;
    bool brings_main_window_forward_ = false;
};
