#include "ui/documents/search/doc_search_dialog.h"

#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/messages/window_message.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr std::intptr_t kEndOfRun = -1;
constexpr int kPerMille = 1000;

} // namespace

CDocSearchDialog::CDocSearchDialog(vc::shell::EnginePort& engine, const std::string& user_name,
                                   const vc::documents::DocSearchCriteria& criteria, QWidget* parent)
    : CWorkerProgressDialog(parent), worker_(engine, criteria, user_name),
      content_searched_(criteria.text_filter && criteria.in_content), document_text_(new QLabel(this)),
      match_text_(new QLabel(this)), document_progress_(new QProgressBar(this)),
      content_progress_(new QProgressBar(this)), stop_button_(new QPushButton(this))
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
}

CDocSearchDialog::~CDocSearchDialog()
{
    StopWorker();
}

QString CDocSearchDialog::MatchText(std::size_t matches)
{
    return QString::asprintf("%d match%s.", static_cast<int>(matches), matches == 1 ? "" : "es");
}

void CDocSearchDialog::OnInitDialog()
{
    worker_.SetContentProgress(&PostEngineNotification, engine_notification_target());
    StartWorker(kDocSearchThreadName, "CDocSearchDialog::OnInitDialog");
}

void CDocSearchDialog::Work()
{
    worker_.Run(cancel_flag(), *this, results_);
    // The worker reports the matches before each document, so the last
    // document's match is told here; posted before the end, it is shown
    // before the dialog ends.
    MatchesSoFar(results_.found_ids.size());
    ThrottledPostMessage(message_target(), kDocSearchDocumentMessage, static_cast<std::uintptr_t>(kEndOfRun),
                         0);
}

void CDocSearchDialog::ExaminingDocument(std::size_t examined, std::size_t count)
{
    examined_.store(examined);
    count_.store(count);
    if (!document_pending_.exchange(true))
        ThrottledPostMessage(message_target(), kDocSearchDocumentMessage, examined,
                             static_cast<std::intptr_t>(count));
}

void CDocSearchDialog::MatchesSoFar(std::size_t matches)
{
    // The worker reports the count before every document; only a new one is
    // worth a message.
    if (matches_.exchange(matches) == matches)
        return;
    if (!matches_pending_.exchange(true))
        ThrottledPostMessage(message_target(), kDocSearchMatchMessage, matches, 0);
}

void CDocSearchDialog::ShowDocument()
{
    // Cleared before the values are read: a value stored after this read
    // finds the flag clear and posts again.
    document_pending_.store(false);
    const int examined = static_cast<int>(examined_.load());
    const int count = static_cast<int>(count_.load());
    document_text_->setText(QString::asprintf("Searching document %d of %d:", examined + 1, count));
    document_progress_->setRange(0, count);
    document_progress_->setValue(examined);
    content_progress_->setRange(0, kPerMille);
    content_progress_->setValue(0);
}

void CDocSearchDialog::ShowMatches()
{
    matches_pending_.store(false);
    match_text_->setText(MatchText(matches_.load()));
}

void CDocSearchDialog::customEvent(QEvent* event)
{
    const WindowMessageEvent* message = AsWindowMessage(event);
    if (message == nullptr) {
        CWorkerProgressDialog::customEvent(event);
        return;
    }
    const auto first = static_cast<std::int32_t>(message->first());
    const auto second = static_cast<std::int32_t>(message->second());
    if (message->number() == kDocSearchDocumentMessage) {
        if (first == kEndOfRun) {
            if (FinishWorker())
                EndDialog(kIdOk);
            return;
        }
        ShowDocument();
    } else if (message->number() == kDocSearchMatchMessage) {
        ShowMatches();
    } else if (message->number() == kDocSearchContentProgressMessage) {
        // -1 is the engine's end of one rebuild.
        if (first != -1)
            content_progress_->setValue(second);
    } else {
        CWorkerProgressDialog::customEvent(event);
    }
}

void CDocSearchDialog::OnCancel()
{
    if (!worker_running())
        return;
    CancelWork();
}
