/*
 * Runs a document search on a worker thread and shows how far it has come. The progress callbacks
 * only store numbers in atomics; a timer on the user-interface thread reads them and updates the
 * labels and bars. Work posts one message when the run ends, and customEvent answers it with a
 * last refresh before it closes the dialog. The results belong to the worker until then.
 */
#include "ui/documents/search/doc_search_dialog.h"

#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/messages/window_message.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Posted as an unsigned value and cast back to 32 bits in customEvent, where it is -1 again.
constexpr std::intptr_t kEndOfRun = -1;
constexpr int kPerMille = 1000;

} // namespace

CDocSearchDialog::CDocSearchDialog(vc::shell::EnginePort& engine, const std::string& user_name,
                                   const vc::documents::DocSearchCriteria& criteria, QWidget* parent)
    : CWorkerProgressDialog(parent), worker_(engine, criteria, user_name),
      content_searched_(criteria.text_filter && criteria.in_content), document_text_(new QLabel(this)),
      match_text_(new QLabel(this)), document_progress_(new QProgressBar(this)),
      content_progress_(new QProgressBar(this)), stop_button_(new QPushButton(this)),
      show_timer_(new QTimer(this))
{
    setWindowTitle(tr("Vellumcrest - Searching Documents"));
    SetEnterDoesNotClose();
    auto* column = new QVBoxLayout(this);
    SetControlId(document_text_, kIdDocSearchDocumentText);
    column->addWidget(document_text_);
    for (QProgressBar* bar : {document_progress_, content_progress_})
        bar->setTextVisible(false);
    SetControlId(document_progress_, kIdDocSearchDocumentProgress);
    column->addWidget(document_progress_);
    SetControlId(content_progress_, kIdDocSearchContentProgress);
    // The engine reports thousandths, so 250 fills a quarter of the bar.
    content_progress_->setRange(0, kPerMille);
    content_progress_->setVisible(content_searched_);
    column->addWidget(content_progress_);
    SetControlId(match_text_, kIdDocSearchMatchText);
    match_text_->setText(MatchText(0));
    column->addWidget(match_text_);

    stop_button_->setText(tr("Stop"));
    // Enter must not reach Stop through the button.
    stop_button_->setAutoDefault(false);
    SetControlId(stop_button_, kIdCancel);
    connect(stop_button_, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(stop_button_);
    column->addLayout(buttons);
    show_timer_->setInterval(kDocSearchShowMilliseconds);
    connect(show_timer_, &QTimer::timeout, this, [this] { ShowProgress(); });
}

CDocSearchDialog::~CDocSearchDialog()
{
    // Must happen here and not be left to the base class: Work uses worker_, results_ and the
    // atomics, which are gone by the time the base destructor runs.
    StopWorker();
}

QString CDocSearchDialog::MatchText(std::size_t matches)
{
    // Gives "0 matches.", "1 match." and "2 matches.".
    return QString::asprintf("%d match%s.", static_cast<int>(matches), matches == 1 ? "" : "es");
}

void CDocSearchDialog::OnInitDialog()
{
    // Set before the thread starts, so the worker never sees the callback half set. The dialog
    // travels as an integer, which ContentProgress turns back into a pointer.
    worker_.SetContentProgress(&CDocSearchDialog::ContentProgress, reinterpret_cast<std::uintptr_t>(this));
    show_timer_->start();
    StartWorker(kDocSearchThreadName, "CDocSearchDialog::OnInitDialog");
}

void CDocSearchDialog::Work()
{
    worker_.Run(cancel_flag(), *this, results_);
    // The worker reports the matches before each document, so the last
    // document's match is told here; the dialog shows it before it ends.
    MatchesSoFar(results_.found_ids.size());
    ThrottledPostMessage(message_target(), kDocSearchDocumentMessage, static_cast<std::uintptr_t>(kEndOfRun),
                         0);
}

void CDocSearchDialog::ExaminingDocument(std::size_t examined, std::size_t count)
{
    // A new document starts with an empty content bar. examining_ is set last, so once
    // ShowProgress sees it true, the position and the count have been stored.
    content_per_mille_.store(0);
    examined_.store(examined);
    count_.store(count);
    examining_.store(true);
}

void CDocSearchDialog::MatchesSoFar(std::size_t matches)
{
    matches_.store(matches);
}

void CDocSearchDialog::ContentProgress(std::int32_t, std::uintptr_t dialog, std::int32_t step,
                                       std::int32_t per_mille)
{
    // -1 is the engine's end of one rebuild.
    if (step != -1)
        reinterpret_cast<CDocSearchDialog*>(dialog)->content_per_mille_.store(per_mille);
}

void CDocSearchDialog::ShowProgress()
{
    // Until the first document is reached, the text and the bars stay as they were built. With
    // examined 0 and count 3 the text reads "Searching document 1 of 3:" and the bar stands at 0
    // of 3.
    if (examining_.load()) {
        const int examined = static_cast<int>(examined_.load());
        const int count = static_cast<int>(count_.load());
        const QString text = QString::asprintf("Searching document %d of %d:", examined + 1, count);
        if (document_text_->text() != text)
            document_text_->setText(text);
        document_progress_->setRange(0, count);
        document_progress_->setValue(examined);
        content_progress_->setValue(content_per_mille_.load());
    }
    const QString matches = MatchText(matches_.load());
    if (match_text_->text() != matches)
        match_text_->setText(matches);
}

void CDocSearchDialog::customEvent(QEvent* event)
{
    const WindowMessageEvent* message = AsWindowMessage(event);
    if (message != nullptr && message->number() == kDocSearchDocumentMessage &&
        static_cast<std::int32_t>(message->first()) == kEndOfRun) {
        // The refresh after the timer stops shows the match count stored after the last document,
        // which no tick may have seen yet.
        show_timer_->stop();
        ShowProgress();
        if (FinishWorker())
            EndDialog(kIdOk);
        return;
    }
    CWorkerProgressDialog::customEvent(event);
}

void CDocSearchDialog::OnCancel()
{
    // Once the worker is no longer running there is nothing left to cancel.
    if (!worker_running())
        return;
    CancelWork();
}
