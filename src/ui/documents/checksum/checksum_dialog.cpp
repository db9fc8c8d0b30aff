/*
 * Runs a checksum pass over the caller's open files on a worker thread while a modal dialog shows
 * how far it is. OnInitDialog starts the worker, and Work takes the files in index order through
 * CheckFile. What the worker posts arrives in customEvent, which updates the labels and the bar,
 * so the worker itself touches no widget. The two flag vectors get their size in the constructor
 * and the worker only overwrites elements, so their storage stays put during the run.
 */
#include "ui/documents/checksum/checksum_dialog.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "engine/foundation/utilities/vellumcrest_file_checksum.h"
#include "platform/vc_file.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/messages/window_message.h"
#include "ui/shell/ports/engine_port.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Travels through an unsigned message field and is cast back to signed in customEvent, so -1
// survives the trip and cannot be mistaken for a file index.
constexpr std::intptr_t kEndOfRun = -1;

// The caller's descriptor as the engine takes files, without taking it over.
class BorrowedFile
{
public:
    explicit BorrowedFile(int fd) : file_(fd) {}
    // Gives the descriptor back before file_ is destroyed, so that it stays open for its owner.
    ~BorrowedFile() { file_.release(); }
    BorrowedFile(const BorrowedFile&) = delete;
    BorrowedFile& operator=(const BorrowedFile&) = delete;
    const vc::platform::File& get() const { return file_; }

private:
    vc::platform::File file_;
};

} // namespace

CChecksumDialog::CChecksumDialog(vc::shell::EnginePort& engine, const std::vector<std::int64_t>& object_ids,
                                 const std::vector<std::string>& file_names, const std::vector<int>& files,
                                 const std::vector<ChecksumList*>& lists, bool compare, bool delta,
                                 QWidget* parent)
    : CWorkerProgressDialog(parent), engine_(engine), object_ids_(object_ids), file_names_(file_names),
      files_(files), lists_(lists), compare_(compare), delta_(delta), file_counter_(new QLabel(this)),
      item_text_(new QLabel(this)), progress_(new QProgressBar(this)), cancel_button_(new QPushButton(this))
{
    const std::size_t count = object_ids.size();
    // The arrays are parallel, index i being the same document in each; a shorter one would be
    // read past its end by the worker.
    if (file_names.size() != count || files.size() != count || lists.size() != count)
        VC_FATAL_TEXT("CChecksumDialog::CChecksumDialog", "arrays of different counts");
    for (const ChecksumList* list : lists)
        VC_CHECK(list != nullptr, "CChecksumDialog::CChecksumDialog");
    // A file the run never reaches keeps zero, so it reads as unchanged and as no delta candidate.
    changed_.assign(count, 0);
    delta_candidates_.assign(count, 0);
    SetBringsMainWindowForward();

    setWindowTitle(tr("Vellumcrest - Detecting Changes"));
    SetEnterDoesNotClose();
    auto* column = new QVBoxLayout(this);
    SetControlId(file_counter_, kIdChecksumFileCounter);
    column->addWidget(file_counter_);
    AddItemLine(*column, *item_text_, kIdChecksumItemText);
    AddProgressBar(*column, *progress_, kIdChecksumProgress);
    AddCancelRow(*column, *cancel_button_, tr("Cancel"));
}

CChecksumDialog::~CChecksumDialog()
{
    // Has to happen here: by the time a base destructor runs, the flag vectors and the throttle
    // that Work uses are already gone.
    StopWorker();
}

bool CChecksumDialog::GetChanged(std::size_t index) const
{
    // Without a comparison the flags are still zero, which would pass for "unchanged".
    if (!compare_)
        VC_FATAL_TEXT("CChecksumDialog::GetChanged", "the dialog did not compare");
    VC_CHECK(index < changed_.size(), "CChecksumDialog::GetChanged");
    return changed_[index] != 0;
}

bool CChecksumDialog::GetDeltaCandidate(std::size_t index) const
{
    if (!delta_)
        VC_FATAL_TEXT("CChecksumDialog::GetDeltaCandidate", "the dialog tested no deltas");
    VC_CHECK(index < delta_candidates_.size(), "CChecksumDialog::GetDeltaCandidate");
    return delta_candidates_[index] != 0;
}

std::string CChecksumDialog::ItemName(const std::string& path)
{
    return LastNamePart(path, "/");
}

void CChecksumDialog::OnInitDialog()
{
    StartWorker(kChecksumThreadName, "CChecksumDialog::OnInitDialog");
}

void CChecksumDialog::Work()
{
    // Set first and withdrawn on cancel or failure, so an empty list counts as completed, and
    // completed() means something only once finished() is true.
    completed_ = true;
    for (std::size_t i = 0; i < object_ids_.size(); ++i) {
        if (cancel_flag().load() || !CheckFile(i)) {
            completed_ = false;
            break;
        }
    }
    // Also set after a cancelled or failed run. It comes after completed_ and before the end
    // message, so whoever handles that message sees both flags settled.
    finished_ = true;
    ThrottledPostMessage(&WorkerTarget(), kChecksumItemMessage, static_cast<std::uintptr_t>(kEndOfRun), 0);
}

bool CChecksumDialog::CheckFile(std::size_t index)
{
    ThrottledPostMessage(&WorkerTarget(), kChecksumItemMessage, index, 0);
    bool changed = false;
    if (!file_checksum(files_[index], *lists_[index], compare_, &WorkerTarget(), cancel_flag(), changed))
        return false;
    if (!compare_)
        return true;
    changed_[index] = changed ? 1 : 0;
    // The engine is asked about changed files only; an unchanged one keeps a zero delta flag.
    if (!changed || !delta_)
        return true;
    const BorrowedFile file(files_[index]);
    bool worthwhile = false;
    if (!engine_.test_delta(object_ids_[index], file.get(), worthwhile))
        return false;
    delta_candidates_[index] = worthwhile ? 1 : 0;
    return true;
}

void CChecksumDialog::customEvent(QEvent* event)
{
    const WindowMessageEvent* message = AsWindowMessage(event);
    if (message == nullptr) {
        CWorkerProgressDialog::customEvent(event);
        return;
    }
    const auto first = static_cast<std::intptr_t>(message->first());
    if (message->number() == kChecksumItemMessage) {
        if (first != kEndOfRun)
            OnDisplayItem(static_cast<std::size_t>(message->first()));
        else
            EndWhenWorkerFinished();
    } else if (message->number() == kChecksumProgressMessage) {
        // (-1, -1) closes a file's pass and changes nothing.
        if (first != kEndOfRun) {
            // The range goes first because QProgressBar ignores a value outside it: after
            // OnDisplayItem it is 0 to 1, so block 5 of 40 would otherwise be lost.
            progress_->setRange(0, static_cast<int>(message->second()));
            progress_->setValue(static_cast<int>(message->first()));
        }
    } else {
        CWorkerProgressDialog::customEvent(event);
    }
}

void CChecksumDialog::OnDisplayItem(std::size_t index)
{
    if (index >= file_names_.size())
        return;
    item_text_->setText(QString::asprintf("Examining %s...\n", ItemName(file_names_[index]).c_str()));
    file_counter_->setText(FileCountText(index, file_names_.size()));
    // An empty bar until the first block arrives; a range of 0 to 0 would make Qt show a busy
    // indicator instead.
    progress_->setRange(0, 1);
    progress_->setValue(0);
}
