#include "ui/shell/dialogs/local_state_dialog.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/shell/dialogs/input_blocker.h"
#include "ui/shell/ports/engine_port.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <pthread.h>

#include <system_error>

namespace {

constexpr std::intptr_t kEndOfWork = -1;

Prompter& ProgramPrompter()
{
    static MessageBoxPrompter prompter;
    return prompter;
}

// The system keeps 15 characters of a thread's name.
void NameThisThread(const std::string& name)
{
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

} // namespace

void CLocalStateDialog::Registration::Kill()
{
    dialog_.StopWorker();
    if (dialog_.IsWindowOpen() || dialog_.hidden_loop_running_)
        dialog_.EndDialog(kKilledResult);
    MarkKilled();
}

CLocalStateDialog::CLocalStateDialog(Template layout, QWidget* parent)
    : Dialog(parent), registration_(*this), target_(this), prompter_(&ProgramPrompter()),
      waits_(&DefaultWaitIndicator()), delay_(&own_delay_), progress_(new QProgressBar(this)),
      cancel_button_(new QPushButton(this))
{
    SetRegistration(&registration_);
    const bool storing = layout == Template::StoreWorkFiles;
    setWindowTitle(storing ? tr("Vellumcrest - Store Work Files") : tr("Vellumcrest - Restore Work Files"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(
        new QLabel(storing ? tr("Storing work files...") : tr("Restoring work files..."), this));
    SetControlId(progress_, kIdLocalStateProgress);
    progress_->setTextVisible(false);
    column->addWidget(progress_);
    if (storing)
        column->addWidget(new QLabel(tr("For maximum security, wait for the store to finish."), this));

    cancel_button_->setText(storing ? tr("Skip") : tr("Cancel"));
    SetControlId(cancel_button_, kIdCancel);
    connect(cancel_button_, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_button_);
    column->addLayout(buttons);
}

CLocalStateDialog::~CLocalStateDialog()
{
    delay_->Stop();
    StopWorker();
}

void CLocalStateDialog::PrepareStore(vc::shell::EnginePort& engine, std::int32_t slot,
                                     StoreArguments arguments, bool cancellable)
{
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
    cancellable_ = false;
    load_arguments_ = std::move(arguments);
    prepared_ = true;
}

void CLocalStateDialog::SetServices(Prompter& prompter, WaitIndicator& waits, DelayTimer& delay)
{
    prompter_ = &prompter;
    waits_ = &waits;
    delay_ = &delay;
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
    try {
        thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        VC_FATAL_TEXT("CLocalStateDialog::OnInitDialog", "the worker thread could not start");
    }
    delay_->Start(kLocalStateShowDelayMilliseconds, [this] { OnDelayPassed(); });
}

void CLocalStateDialog::Work()
{
    NameThisThread(kLocalStateThreadName);
    const std::uintptr_t window = engine_notification_user_data(&target_);
    bool null_key = false;
    std::string error_text;
    bool result = false;
    if (!engine_->user_has_null_key(null_key)) {
        result = false;
    } else if (null_key) {
        error_text = "The current user has no key yet.";
    } else if (store_) {
        bool dropped = false;
        result = engine_->set_local_persistent_state(
            slot_, *store_arguments_.state, store_arguments_.stream_mode, std::move(store_arguments_.source),
            &cancel_, &PostEngineNotification, window,
            store_arguments_.stream_dropped != nullptr ? *store_arguments_.stream_dropped : dropped,
            error_text);
    } else {
        result = engine_->get_local_persistent_state(slot_, *load_arguments_.state,
                                                     std::move(load_arguments_.destination),
                                                     &PostEngineNotification, window, error_text);
    }
    result_ = result;
    error_text_ = std::move(error_text);
    ThrottledPostMessage(&target_, kLocalStateProgressMessage, static_cast<std::uintptr_t>(kEndOfWork), 0);
}

int CLocalStateDialog::exec()
{
    // Until the first second has passed the dialog runs its loop unseen.
    if (!may_show_ && !ended_) {
        // Modal already: the other windows take no input meanwhile.
        input_blocker_ = std::make_unique<InputBlocker>();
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

void CLocalStateDialog::done(int result)
{
    ended_ = true;
    end_result_ = result;
    delay_->Stop();
    Dialog::done(result);
    if (hidden_loop_running_)
        hidden_loop_.exit();
}

void CLocalStateDialog::showEvent(QShowEvent* event)
{
    was_shown_ = true;
    Dialog::showEvent(event);
}

void CLocalStateDialog::OnDelayPassed()
{
    delay_->Stop();
    if (ended_)
        return;
    may_show_ = true;
    if (hidden_loop_running_)
        hidden_loop_.exit();
}

void CLocalStateDialog::customEvent(QEvent* event)
{
    const WindowMessageEvent* message = AsWindowMessage(event);
    if (message == nullptr || message->number() != kLocalStateProgressMessage) {
        Dialog::customEvent(event);
        return;
    }
    const auto position = static_cast<std::int32_t>(message->first());
    if (position != kEndOfWork)
        progress_->setValue(position);
    else
        OnEndOfWork();
}

void CLocalStateDialog::OnEndOfWork()
{
    // Skip or the end of the session may have ended the work first.
    if (!thread_.joinable() || ended_)
        return;
    thread_.join();
    input_blocker_.reset();
    if (!error_text_.empty())
        prompter_->Prompt(this, QString::fromStdString(error_text_), QStringLiteral("Vellumcrest"),
                          PromptIcon::Error, PromptButtons::Ok);
    EndDialog(kIdOk);
}

void CLocalStateDialog::OnCancel()
{
    if (!store_ || !cancellable_ || !thread_.joinable())
        return;
    WaitCursor wait(*waits_);
    StopWorker();
    EndDialog(kIdCancel);
}

void CLocalStateDialog::StopWorker()
{
    if (!thread_.joinable())
        return;
    cancel_ = true;
    thread_.join();
}
