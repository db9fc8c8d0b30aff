/*
 * Runs an engine call on a worker thread while the dialog's own thread shows the progress. A
 * Prepare method stores the engine, slot and arguments; OnInitDialog then starts the worker, and
 * Work makes the call, leaves its outcome in result_ and error_text_ and posts an end code.
 * customEvent moves the bar for other positions and passes the end code to OnEndOfWork, which
 * finishes the worker before it reads the outcome. The arguments are moved into the engine call,
 * so one preparation serves one run.
 */
#include "ui/shell/dialogs/local_state_dialog.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/prompter.h"
#include "ui/shell/ports/engine_port.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Travels in the same message as the progress positions; those run from 0 up, so -1 cannot be
// mistaken for one.
constexpr std::intptr_t kEndOfWork = -1;

// Built on first use and kept until the program exits, so the pointer a dialog takes in its
// constructor stays valid.
Prompter& ProgramPrompter()
{
    static MessageBoxPrompter prompter;
    return prompter;
}

} // namespace

CLocalStateDialog::CLocalStateDialog(Template layout, QWidget* parent)
    : CWorkerProgressDialog(parent), prompter_(&ProgramPrompter()), progress_(new QProgressBar(this)),
      cancel_button_(new QPushButton(this))
{
    const bool storing = layout == Template::StoreWorkFiles;
    setWindowTitle(storing ? tr("Vellumcrest - Store Work Files") : tr("Vellumcrest - Restore Work Files"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(
        new QLabel(storing ? tr("Storing work files...") : tr("Restoring work files..."), this));
    AddProgressBar(*column, *progress_, kIdLocalStateProgress);
    if (storing)
        column->addWidget(new QLabel(tr("For maximum security, wait for the store to finish."), this));

    // Not the shared cancel row: this dialog closes on Enter, and its
    // button may take Enter as the default one.
    cancel_button_->setText(storing ? tr("Skip") : tr("Cancel"));
    SetControlId(cancel_button_, kIdCancel);
    connect(cancel_button_, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_button_);
    column->addLayout(buttons);
}

// The worker runs Work on this object and uses its members, so it has to stop here, before they
// are destroyed; the base destructor would be too late.
CLocalStateDialog::~CLocalStateDialog()
{
    StopWorker();
}

void CLocalStateDialog::PrepareStore(vc::shell::EnginePort& engine, std::int32_t slot,
                                     StoreArguments arguments, bool cancellable)
{
    // Checked on the caller's side, because Work dereferences the pointer later on the worker
    // thread.
    VC_CHECK(arguments.state != nullptr, "CLocalStateDialog::PrepareStore");
    engine_ = &engine;
    slot_ = slot;
    store_ = true;
    cancellable_ = cancellable;
    store_arguments_ = std::move(arguments);
    prepared_ = true;
}

void CLocalStateDialog::PrepareLoad(vc::shell::EnginePort& engine, std::int32_t slot, LoadArguments arguments)
{
    VC_CHECK(arguments.state != nullptr, "CLocalStateDialog::PrepareLoad");
    engine_ = &engine;
    slot_ = slot;
    store_ = false;
    // The load call takes no cancel flag, so a restore cannot be interrupted; OnInitDialog hides
    // the button for it.
    cancellable_ = false;
    load_arguments_ = std::move(arguments);
    prepared_ = true;
}

void CLocalStateDialog::SetServices(Prompter& prompter, WaitIndicator& waits, DelayTimer& delay)
{
    prompter_ = &prompter;
    SetWorkerServices(waits, delay);
}

void CLocalStateDialog::OnInitDialog()
{
    if (!prepared_)
        VC_FATAL("CLocalStateDialog::OnInitDialog");
    progress_->setRange(0, kLocalStateProgressRange);
    progress_->setValue(0);
    if (!cancellable_) {
        cancel_button_->setEnabled(false);
        cancel_button_->setVisible(false);
    }
    StartWorker(kLocalStateThreadName, "CLocalStateDialog::OnInitDialog");
}

void CLocalStateDialog::Work()
{
    const std::uintptr_t window = engine_notification_target();
    bool null_key = false;
    std::string error_text;
    bool result = false;
    // If the question itself fails, the result is false with an empty text, so no box appears. A
    // null key also gives false, but with a text to show.
    if (!engine_->user_has_null_key(null_key)) {
        result = false;
    } else if (null_key) {
        error_text = "The current user has no key yet.";
    } else if (store_) {
        // Used when the caller passed no stream_dropped, so that a null pointer is not
        // dereferenced.
        bool dropped = false;
        result = engine_->set_local_persistent_state(
            slot_, *store_arguments_.state, store_arguments_.stream_mode, std::move(store_arguments_.source),
            &cancel_flag(), &PostEngineNotification, window,
            store_arguments_.stream_dropped != nullptr ? *store_arguments_.stream_dropped : dropped,
            error_text);
    } else {
        result = engine_->get_local_persistent_state(slot_, *load_arguments_.state,
                                                     std::move(load_arguments_.destination),
                                                     &PostEngineNotification, window, error_text);
    }
    // Both are set before the end message is posted, since OnEndOfWork reads the text in answer to
    // that message.
    result_ = result;
    error_text_ = std::move(error_text);
    ThrottledPostMessage(message_target(), kLocalStateProgressMessage,
                         static_cast<std::uintptr_t>(kEndOfWork), 0);
}

void CLocalStateDialog::customEvent(QEvent* event)
{
    const WindowMessageEvent* message = AsWindowMessage(event);
    if (message == nullptr || message->number() != kLocalStateProgressMessage) {
        Dialog::customEvent(event);
        return;
    }
    // The end code was posted as an unsigned value with all bits set; narrowed to 32 signed bits
    // it reads -1 again.
    const auto position = static_cast<std::int32_t>(message->first());
    if (position != kEndOfWork)
        progress_->setValue(position);
    else
        OnEndOfWork();
}

void CLocalStateDialog::OnEndOfWork()
{
    if (!FinishWorker())
        return;
    if (!error_text_.empty())
        prompter_->Prompt(this, QString::fromStdString(error_text_), QStringLiteral("Vellumcrest"),
                          PromptIcon::Error, PromptButtons::Ok);
    // Comes after the box, so the dialog does not end until the user has answered it. A failed
    // call ends with kIdOk too; the caller has to look at result().
    EndDialog(kIdOk);
}

// Tested here as well as through the button's state, so that a cancel arriving another way does
// nothing during a restore or a store that must finish.
void CLocalStateDialog::OnCancel()
{
    if (!store_ || !cancellable_ || !worker_running())
        return;
    CancelWork();
}
