/*
 * Builds the archive on a worker thread and holds the page until the result is in. Activate locks
 * the page and calls SaveArchive, which copies the inputs into job_ and starts SaveArchiveThread;
 * that runs the writer and posts a single message, which customEvent hands to OnSendComplete on
 * the page's thread. done_ belongs to the page's thread, while cancel and written in job_ carry
 * state between the two threads. job_ must outlive the worker, so the worker is joined before the
 * job goes.
 */
#include "ui/backup/archive/archive_page_wait.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/backup/archive/archive_job.h"
#include "ui/backup/archive/archive_page_file_list.h"
#include "ui/backup/archive/archive_page_password.h"
#include "ui/backup/archive/archive_wizard_ids.h"
#include "ui/backup/archive/archive_wizard_services.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/documents/ports/archive_request.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWizard>

namespace vc::backup {

namespace {

// The writer's failure text, owned by the completion message.
class ArchiveFailureText final : public WindowMessagePayload
{
public:
    explicit ArchiveFailureText(std::string text) : text_(std::move(text)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Runs on the worker and takes its inputs from the job, without touching the page's widgets; the
// page serves just as the address of the message.
void SaveArchiveThread(ArchiveJob& job, vc::shell::EnginePort& engine, const ArchiveWriter& writer)
{
    std::vector<std::string> sources;
    sources.reserve(static_cast<std::size_t>(job.file_paths.size()));
    for (const QString& path : job.file_paths)
        sources.push_back(path.toStdString());
    std::string failure_text;
    const bool built = writer(engine, job.writer_output_path.toStdString(), job.creator_name.toStdString(),
                              sources, job.phrase, &job.cancel, failure_text);
    // Stored before the post, so the result is on record even if the message is never handled; the
    // destructor reads it to decide on deletion.
    job.written = built;
    PostWindowMessage(job.page, kArchiveCompleteMessage, built ? 1 : 0, 0,
                      std::make_unique<ArchiveFailureText>(std::move(failure_text)));
}

} // namespace

CArchivePageWait::CArchivePageWait(const ArchiveRequest& request, ArchiveWizardServices& services,
                                   const CArchivePageFileList& file_list,
                                   const CArchivePagePassword& password, QWidget* parent)
    : ArchiveWizardPage(kArchiveWaitTemplate, kArchiveWaitImage, parent), request_(request),
      services_(services), file_list_(file_list), password_(password),
      status_(new QLabel(QString::fromLatin1(kArchiveCreatingText), this)), progress_(new QProgressBar(this))
{
    SetControlId(status_, kIdArchiveStatus);
    SetControlId(progress_, kIdArchiveProgress);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    Column().addStretch(1);
    Column().addWidget(status_);
    Column().addWidget(progress_);
    Column().addStretch(1);
}

// The cancel flag tells the cases apart: once a build is reported as finished, done_ is set,
// StopBuild leaves the flag clear and the file is kept.
CArchivePageWait::~CArchivePageWait()
{
    if (worker_.joinable()) {
        // Nothing but a stopped build leaves the page with its worker running.
        job_->cancel = true;
        worker_.join();
    }
    // A stopped build that still finished leaves an archive nobody wants; one
    // that did not left what was at the path untouched, and it stays.
    if (job_ != nullptr && job_->cancel && job_->written && services_.secure_delete_file)
        services_.secure_delete_file(job_->output_path);
}

// The page is locked before the worker starts and unlocked again if it can't start, as the wizard
// then stays on the page before.
bool CArchivePageWait::Activate()
{
    EnableCancel(false);
    done_ = false;
    emit completeChanged();
    progress_->setValue(0);
    progress_timer_.start(kArchiveProgressMilliseconds, this);
    if (SaveArchive())
        return true;
    progress_timer_.stop();
    done_ = true;
    EnableCancel(true);
    return false;
}

// The flag is set before the join, otherwise the wait could last for the full build.
void CArchivePageWait::StopBuild()
{
    if (job_ != nullptr && !done_)
        job_->cancel = true;
    if (worker_.joinable())
        worker_.join();
}

bool CArchivePageWait::SaveArchive()
{
    const WaitCursor wait(services_.waits);
    job_ = std::make_unique<ArchiveJob>();
    job_->page = this;
    job_->controller = request_.controller;
    job_->phrase = password_.Phrase();
    job_->output_path = file_list_.ChosenPath();
    job_->writer_output_path = file_list_.ChosenPath();
    job_->file_paths = request_.file_paths;
    job_->creator_name = request_.user_name;
    // The thread's function captures these instead of the page: the job and the engine by
    // reference, the writer as its own copy.
    ArchiveJob& job = *job_;
    vc::shell::EnginePort& engine = services_.engine;
    const ArchiveWriter writer = services_.writer;
    // An unset start_thread counts as a failed start.
    if (services_.start_thread &&
        services_.start_thread(worker_, [&job, &engine, writer] { SaveArchiveThread(job, engine, writer); }))
        return true;
    job_.reset();
    LogMessage(kArchiveThreadFailedLog);
    services_.prompter.Prompt(this, QString::fromLatin1(kArchiveThreadFailedText),
                              QString::fromLatin1(kArchiveMessageCaption), PromptIcon::Error,
                              PromptButtons::Ok);
    return false;
}

void CArchivePageWait::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != progress_timer_.timerId()) {
        ArchiveWizardPage::timerEvent(event);
        return;
    }
    // The bar shows activity, not real progress: 5 every 250 ms reaches 100 after 20 ticks, or 5
    // seconds, and the next tick, at 105, wraps to 0.
    const int next = progress_->value() + kArchiveProgressStep;
    progress_->setValue(next > progress_->maximum() ? progress_->minimum() : next);
}

void CArchivePageWait::customEvent(QEvent* event)
{
    WindowMessageEvent* message = AsWindowMessage(event);
    if (message == nullptr || message->number() != kArchiveCompleteMessage) {
        ArchiveWizardPage::customEvent(event);
        return;
    }
    // A missing or different payload gives an empty text, and OnSendComplete then skips the prompt
    // and shows only the status.
    const auto* failure = dynamic_cast<const ArchiveFailureText*>(message->payload());
    OnSendComplete(message->first() == 1,
                   failure != nullptr ? QString::fromStdString(failure->text()) : QString());
}

void CArchivePageWait::OnSendComplete(bool success, const QString& failure_text)
{
    // Stopped first, so that no tick moves the bar while the prompt below is open.
    progress_timer_.stop();
    // Posting is the worker's last step, so this join is short.
    if (worker_.joinable())
        worker_.join();
    progress_->setValue(progress_->maximum());
    if (!success && !failure_text.isEmpty())
        services_.prompter.Prompt(this, failure_text, QString::fromLatin1(kArchiveErrorCaption),
                                  PromptIcon::Warning, PromptButtons::Ok);
    if (success) {
        status_->setText(QString::fromLatin1(kArchiveFinishedText));
    } else {
        status_->setText(QString::fromLatin1(kArchiveFailedText));
        LogMessage(kArchiveFailedLog);
    }
    if (QWizard* sheet = wizard())
        sheet->setButtonText(QWizard::FinishButton, QString::fromLatin1(kArchiveCloseButton));
    // Set last, so the wizard still ignores Cancel and Escape while the failure prompt is open. It
    // is set after a failure too, or the page could not be closed.
    done_ = true;
    emit completeChanged();
}

void CArchivePageWait::EnableCancel(bool enabled)
{
    if (QWizard* sheet = wizard())
        if (QAbstractButton* cancel = sheet->button(QWizard::CancelButton))
            cancel->setEnabled(enabled);
}

} // namespace vc::backup
