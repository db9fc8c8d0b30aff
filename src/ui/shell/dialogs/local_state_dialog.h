#pragma once
// Runs one call on the engine's local persistent state - storing the work
// files at session end, restoring them at session start - on a worker thread
// ("local_state_thread") and shows its progress (control 1077, 0 to 1000).
// The window stays hidden for the first second, so a short call shows
// nothing at all; the other windows take no input meanwhile, as while it
// shows.
//
// The caller prepares the dialog (PrepareStore or PrepareLoad), runs it with
// DoModal and then reads result() and error_text(); opening an unprepared
// dialog is a broken invariant. Answers:
// - IDOK when the work ended; a non-empty error text was shown in a box and
//   result() tells whether the engine call succeeded;
// - IDCANCEL after Skip (storing, when cancellable only): the cancel flag the
//   engine polls is set and the dialog waits for the worker first;
// - -2 when the session ended under it: killed before it ran, nothing was
//   called; killed while running, the worker was asked to stop and waited for.
//
// The worker first asks whether the current user still has a null key; the
// key comes from the server, so such a user gets false with the text "The
// current user has no key yet." rather than an end of the program. It
// reports to the dialog through posted messages only (3058: the engine's
// progress code, -1 at the end), and always ends before the dialog does.
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "ui/shell/dialogs/worker_progress_dialog.h"

#include <cstdint>
#include <memory>
#include <string>

class Prompter;
class QProgressBar;
class QPushButton;
class WaitIndicator;
class vellumcrest_serialized_object;

namespace vc::shell {
class EnginePort;
}

inline constexpr int kIdLocalStateProgress = 1077;
inline constexpr int kLocalStateProgressRange = 1000;
// The engine's progress code, as a window message (3025 + 0x21).
inline constexpr std::uint32_t kLocalStateProgressMessage = 3058;
inline constexpr int kLocalStateShowDelayMilliseconds = kWorkerDialogShowDelayMilliseconds;
inline constexpr const char* kLocalStateThreadName = "local_state_thread";

class CLocalStateDialog : public CWorkerProgressDialog
{
    Q_OBJECT

public:
    // The two layouts the documents controller uses.
    enum class Template : int {
        RestoreWorkFiles = 202,
        StoreWorkFiles = 204,
    };

    // Passed through to set_local_persistent_state; state is required, and
    // the caller keeps it alive until the dialog ended.
    struct StoreArguments
    {
        vellumcrest_serialized_object* state = nullptr;
        bool stream_mode = false;
        std::unique_ptr<ConstructorInputStream> source;
        bool* stream_dropped = nullptr;
    };

    // Passed through to get_local_persistent_state; state (required) receives
    // the object.
    struct LoadArguments
    {
        std::unique_ptr<vellumcrest_serialized_object>* state = nullptr;
        std::unique_ptr<OutputStream> destination;
    };

    CLocalStateDialog(Template layout, QWidget* parent);
    ~CLocalStateDialog() override;

    void PrepareStore(vc::shell::EnginePort& engine, std::int32_t slot, StoreArguments arguments,
                      bool cancellable);
    void PrepareLoad(vc::shell::EnginePort& engine, std::int32_t slot, LoadArguments arguments);

    // The error box, the wait cursor of Skip and the first second's delay
    // (all outlive the dialog); without them the program's own.
    void SetServices(Prompter& prompter, WaitIndicator& waits, DelayTimer& delay);

    bool result() const { return result_; }
    const std::string& error_text() const { return error_text_; }
    QProgressBar& ProgressControl() const { return *progress_; }

protected:
    void OnInitDialog() override;
    void OnCancel() override;
    void customEvent(QEvent* event) override;
    void Work() override;

private:
    void OnEndOfWork();

    Prompter* prompter_;

    bool prepared_ = false;
    vc::shell::EnginePort* engine_ = nullptr;
    bool cancellable_ = false;
    bool store_ = false;
    std::int32_t slot_ = 0;
    StoreArguments store_arguments_;
    LoadArguments load_arguments_;
    bool result_ = false;
    std::string error_text_;
    QProgressBar* progress_;
    QPushButton* cancel_button_;
};
