#include "ui/messages/search/msg_search_dialog.h"

#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/messages/window_message.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr std::intptr_t kMsgSearchEndOfRun = -1;

} // namespace

CMsgSearchDialog::CMsgSearchDialog(vc::shell::EnginePort& engine,
                                   const vc::messages::MessageSearchCriteria& criteria, QWidget* parent)
    : CWorkerProgressDialog(parent), engine_(engine), criteria_(criteria), progress_text_(new QLabel(this)),
      match_text_(new QLabel(this)), progress_bar_(new QProgressBar(this)),
      stop_button_(new QPushButton(this))
{
    setWindowTitle(tr("Vellumcrest - Searching Messages"));
    SetEnterDoesNotClose();
    auto* column = new QVBoxLayout(this);
    SetControlId(progress_text_, kIdMsgSearchProgressText);
    column->addWidget(progress_text_);
    progress_bar_->setTextVisible(false);
    SetControlId(progress_bar_, kIdMsgSearchProgressBar);
    column->addWidget(progress_bar_);
    SetControlId(match_text_, kIdMsgSearchMatchText);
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

CMsgSearchDialog::~CMsgSearchDialog()
{
    StopWorker();
}

QString CMsgSearchDialog::MatchText(std::size_t matches)
{
    return QString::asprintf("%d match%s.", static_cast<int>(matches), matches == 1 ? "" : "es");
}

void CMsgSearchDialog::OnInitDialog()
{
    StartWorker(kMsgSearchThreadName, "CMsgSearchDialog::OnInitDialog");
}

void CMsgSearchDialog::Work()
{
    vc::messages::search::MessageSearchThread(engine_, criteria_, cancel_flag(), *this, results_);
    // The worker reports the matches before each message, so the last
    // message's match is told here; posted before the end, it is shown
    // before the dialog ends.
    MatchesSoFar(results_.found_ids.size());
    ThrottledPostMessage(message_target(), kMsgSearchProgressMessage,
                         static_cast<std::uintptr_t>(kMsgSearchEndOfRun), 0);
}

void CMsgSearchDialog::SearchingMessage(std::size_t processed, std::size_t total)
{
    processed_.store(processed);
    total_.store(total);
    if (!progress_pending_.exchange(true))
        ThrottledPostMessage(message_target(), kMsgSearchProgressMessage, processed,
                             static_cast<std::intptr_t>(total));
}

void CMsgSearchDialog::MatchesSoFar(std::size_t matches)
{
    // Reported before every message; only a new count is worth a message.
    if (matches_.exchange(matches) == matches)
        return;
    if (!matches_pending_.exchange(true))
        ThrottledPostMessage(message_target(), kMsgSearchMatchMessage, matches, 0);
}

void CMsgSearchDialog::ShowProgress()
{
    // Cleared before the values are read: a value stored after this read
    // finds the flag clear and posts again.
    progress_pending_.store(false);
    const int processed = static_cast<int>(processed_.load());
    const int total = static_cast<int>(total_.load());
    progress_text_->setText(QString::asprintf("Searching Message %d of %d:", processed + 1, total));
    progress_bar_->setRange(0, total);
    progress_bar_->setValue(processed);
}

void CMsgSearchDialog::ShowMatches()
{
    matches_pending_.store(false);
    match_text_->setText(MatchText(matches_.load()));
}

void CMsgSearchDialog::customEvent(QEvent* event)
{
    const WindowMessageEvent* message = AsWindowMessage(event);
    if (message == nullptr) {
        CWorkerProgressDialog::customEvent(event);
        return;
    }
    if (message->number() == kMsgSearchProgressMessage) {
        if (static_cast<std::intptr_t>(message->first()) == kMsgSearchEndOfRun) {
            if (FinishWorker())
                EndDialog(kIdOk);
            return;
        }
        ShowProgress();
    } else if (message->number() == kMsgSearchMatchMessage) {
        ShowMatches();
    } else {
        CWorkerProgressDialog::customEvent(event);
    }
}

void CMsgSearchDialog::OnCancel()
{
    if (!worker_running())
        return;
    CancelWork();
}
