/*
 * Shows how far a search has come without letting the worker thread touch a control. The worker
 * leaves its numbers in atomic members through ItemReached and MatchesSoFar, and a repeating timer
 * on the dialog's thread has ShowProgress copy the latest ones to the screen. Numbers overwritten
 * between two ticks are never shown, so a fast search does not flood the window. The end alone is
 * posted as a message, after the final match count is stored.
 */
#include "ui/shell/dialogs/search_progress_dialog.h"

#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/messages/window_message.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr std::intptr_t kEndOfRun = -1;
constexpr int kPerMille = 1000;

} // namespace

CSearchProgressDialog::CSearchProgressDialog(const SearchTexts& texts, QWidget* parent)
    : CWorkerProgressDialog(parent), texts_(texts), item_text_(new QLabel(this)),
      match_text_(new QLabel(this)), item_progress_(new QProgressBar(this)),
      item_part_progress_(texts.item_part_bar ? new QProgressBar(this) : nullptr),
      stop_button_(new QPushButton(this)), show_timer_(new QTimer(this))
{
    setWindowTitle(QString::fromUtf8(texts.title));
    SetEnterDoesNotClose();
    auto* column = new QVBoxLayout(this);
    SetControlId(item_text_, kIdSearchItemText);
    column->addWidget(item_text_);
    AddProgressBar(*column, *item_progress_, kIdSearchItemProgress);
    // Null when the texts ask for no second bar, so its uses are guarded.
    if (item_part_progress_ != nullptr) {
        item_part_progress_->setRange(0, kPerMille);
        AddProgressBar(*column, *item_part_progress_, kIdSearchItemPartProgress);
    }
    SetControlId(match_text_, kIdSearchMatchText);
    match_text_->setText(MatchText(0));
    column->addWidget(match_text_);

    AddCancelRow(*column, *stop_button_, tr("Stop"));
    show_timer_->setInterval(kSearchShowMilliseconds);
    connect(show_timer_, &QTimer::timeout, this, [this] { ShowProgress(); });
}

// The worker writes to this object's counters and must have ended before they are destroyed.
CSearchProgressDialog::~CSearchProgressDialog()
{
    StopWorker();
}

// Gives "0 matches.", "1 match." and "2 matches."; the cast is there because %d reads an int.
QString CSearchProgressDialog::MatchText(std::size_t matches)
{
    return QString::asprintf("%d match%s.", static_cast<int>(matches), matches == 1 ? "" : "es");
}

void CSearchProgressDialog::OnInitDialog()
{
    show_timer_->start();
    StartWorker(texts_.thread_name, texts_.start_function);
}

void CSearchProgressDialog::Work()
{
    // The worker reports the matches before each item, so the last item's
    // match is told here; the dialog shows it before it ends.
    MatchesSoFar(RunSearch(cancel_flag()));
    // Must stay after the final count is stored, since the handler shows that count and then ends
    // the dialog.
    ThrottledPostMessage(message_target(), kSearchEndMessage, static_cast<std::uintptr_t>(kEndOfRun), 0);
}

// examining_ is set last: ShowProgress tests it first, and once it is true the numbers are there
// to read. The part value goes back to 0 so that a new item does not start with the bar of the one
// before.
void CSearchProgressDialog::ItemReached(std::size_t examined, std::size_t count)
{
    item_part_per_mille_.store(0);
    examined_.store(examined);
    count_.store(count);
    examining_.store(true);
}

void CSearchProgressDialog::MatchesSoFar(std::size_t matches)
{
    matches_.store(matches);
}

void CSearchProgressDialog::ShowProgress()
{
    if (examining_.load()) {
        const int examined = static_cast<int>(examined_.load());
        const int count = static_cast<int>(count_.load());
        // examined counts the items already done, so the text names the next one: 4 done of 10
        // reads as 5 and 10, while the bar stands at 4.
        const QString text = QString::fromUtf8(texts_.item_line).arg(examined + 1).arg(count);
        if (item_text_->text() != text)
            item_text_->setText(text);
        item_progress_->setRange(0, count);
        item_progress_->setValue(examined);
        if (item_part_progress_ != nullptr)
            item_part_progress_->setValue(item_part_per_mille_.load());
    }
    // Outside the test above, so the match count is refreshed even when no item has been reached.
    const QString matches = MatchText(matches_.load());
    if (match_text_->text() != matches)
        match_text_->setText(matches);
}

void CSearchProgressDialog::customEvent(QEvent* event)
{
    const WindowMessageEvent* message = AsWindowMessage(event);
    if (message != nullptr && message->number() == kSearchEndMessage &&
        static_cast<std::int32_t>(message->first()) == kEndOfRun) {
        // The timer stops first, then one last refresh picks up numbers stored since the last
        // tick. Without it, a match in the last item could go unshown.
        show_timer_->stop();
        ShowProgress();
        EndWhenWorkerFinished();
        return;
    }
    CWorkerProgressDialog::customEvent(event);
}
