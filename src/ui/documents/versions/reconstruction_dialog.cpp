/*
 * Rebuilds a batch of object versions into files on a worker thread while the dialog shows how far
 * it is. The worker takes the items in order and stops at the first failure or cancel. It touches
 * no widget: item indexes, engine progress and an end marker are posted as messages, which
 * customEvent turns into texts and bars on the dialog's own thread. Inputs and results are
 * parallel arrays joined by index, with the results sized before the worker starts. Checksums and
 * the not-downloaded marks are meant to be read after the run.
 */
#include "ui/documents/versions/reconstruction_dialog.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "engine/protocol/client/vellumcrest_engine_notification.h"
#include "engine/storage/streams/vellumcrest_data_streams_checksum.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_output.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/messages/window_message.h"
#include "ui/shell/ports/engine_port.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sent in place of an item index. Indexes start at 0, so -1 cannot be taken for an early item.
constexpr std::intptr_t kEndOfRun = -1;
constexpr int kPerMille = 1000;

} // namespace

CReconstructionDialog::CReconstructionDialog(vc::shell::EnginePort& engine,
                                             const std::vector<std::int64_t>& object_ids,
                                             const std::vector<std::uint32_t>& version_numbers,
                                             const std::vector<std::string>& output_paths,
                                             const std::vector<std::string>* display_names, bool raw,
                                             bool checksums, bool secure_files, QWidget* parent)
    : CWorkerProgressDialog(parent), engine_(engine), object_ids_(object_ids),
      version_numbers_(version_numbers), output_paths_(output_paths), display_names_(display_names),
      raw_(raw), checksums_(checksums), secure_files_(secure_files), item_text_(new QLabel(this)),
      file_text_(new QLabel(this)), step_text_(new QLabel(this)), step_progress_(new QProgressBar(this)),
      per_mille_progress_(new QProgressBar(this)), cancel_button_(new QPushButton(this))
{
    // Work and OnDisplayItem index all the arrays with one counter, so a shorter one would be read
    // past its end. Display names are optional, and null passes.
    const std::size_t count = object_ids.size();
    if (version_numbers.size() != count || output_paths.size() != count ||
        (display_names != nullptr && display_names->size() != count))
        VC_FATAL_TEXT("CReconstructionDialog::CReconstructionDialog", "arrays of different counts");
    // Sized once, before the worker runs: Work hands out pointers to the elements, which a later
    // resize could invalidate.
    if (checksums_)
        checksum_lists_.resize(count);
    // One mark per item, 0 until the worker sets it. Items after a failure or cancel are not
    // reached and keep 0, so 0 alone does not mean that a version was built.
    not_downloaded_.assign(count, 0);

    setWindowTitle(tr("Vellumcrest - Building Version"));
    SetEnterDoesNotClose();
    auto* column = new QVBoxLayout(this);
    AddItemLine(*column, *item_text_, kIdReconstructionItemText);
    SetControlId(file_text_, kIdReconstructionFileText);
    column->addWidget(file_text_);
    SetControlId(step_text_, kIdReconstructionStepText);
    column->addWidget(step_text_);
    AddProgressBar(*column, *step_progress_, kIdReconstructionStepProgress);
    AddProgressBar(*column, *per_mille_progress_, kIdReconstructionPerMilleProgress);
    AddCancelRow(*column, *cancel_button_, tr("Cancel"));
}

CReconstructionDialog::~CReconstructionDialog()
{
    // The worker uses members of this class, so it must be stopped here, before they are
    // destroyed; the base destructor would be too late.
    StopWorker();
}

bool CReconstructionDialog::not_downloaded(std::size_t index) const
{
    VC_CHECK(index < not_downloaded_.size(), "CReconstructionDialog::not_downloaded");
    return not_downloaded_[index] != 0;
}

// Fatal unless the dialog was created with checksums, since the lists have no elements otherwise.
// An item the run never reached gives an empty list.
void CReconstructionDialog::GetChecksum(std::size_t index, std::vector<std::uint32_t>& out) const
{
    if (!checksums_)
        VC_FATAL_TEXT("CReconstructionDialog::GetChecksum", "the dialog computes no checksums");
    VC_CHECK(index < checksum_lists_.size(), "CReconstructionDialog::GetChecksum");
    out = checksum_lists_[index];
}

std::string CReconstructionDialog::ItemName(const std::string& name)
{
    return LastNamePart(name, "\\/");
}

void CReconstructionDialog::OnInitDialog()
{
    // Started here rather than in the constructor, so the labels, bars and result arrays exist
    // before the first message arrives.
    StartWorker(kReconstructionThreadName, "CReconstructionDialog::OnInitDialog");
}

void CReconstructionDialog::Work()
{
    // Starts as true, so an empty batch counts as a success.
    success_ = true;
    const std::size_t count = object_ids_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Catches a cancel between two items; the engine receives the same flag for a cancel
        // during a rebuild.
        if (cancel_flag().load()) {
            success_ = false;
            break;
        }
        ThrottledPostMessage(message_target(), kReconstructionItemMessage, i, 0);
        auto outputs = std::make_unique<OutputStreamArray>();
        outputs->push_back(
            std::make_unique<FileOutputStream>(output_paths_[i], secure_files_, raw_, vc::platform::File{}));
        // A second output beside the file, so the checksums come from the same rebuild and the
        // file need not be read again.
        if (checksums_)
            outputs->push_back(std::make_unique<ChecksumOutputStream>(&checksum_lists_[i]));
        bool not_downloaded = false;
        // The engine takes the outputs over and closes them before it answers.
        success_ = engine_.reconstruct_version(object_ids_[i], version_numbers_[i], raw_, std::move(outputs),
                                               &PostEngineNotification, engine_notification_target(),
                                               &cancel_flag(), not_downloaded);
        // Stored before the success test, because a version whose content is missing is a failing
        // item and its mark must survive the break.
        not_downloaded_[i] = not_downloaded ? 1 : 0;
        if (!success_)
            break;
    }
    // Every way out of the loop comes through here, so the end marker is also posted after a
    // cancel or a failure.
    done_ = true;
    ThrottledPostMessage(message_target(), kReconstructionItemMessage, static_cast<std::uintptr_t>(kEndOfRun),
                         0);
}

void CReconstructionDialog::customEvent(QEvent* event)
{
    const WindowMessageEvent* message = AsWindowMessage(event);
    if (message == nullptr) {
        CWorkerProgressDialog::customEvent(event);
        return;
    }
    // Message words are unsigned and pointer-sized. Narrowing them to signed 32 bits turns the
    // posted end marker back into -1.
    const auto first = static_cast<std::int32_t>(message->first());
    const auto second = static_cast<std::int32_t>(message->second());
    if (message->number() == kReconstructionItemMessage) {
        if (first != kEndOfRun)
            OnDisplayItem(static_cast<std::size_t>(message->first()));
        else
            EndWhenWorkerFinished();
    } else if (message->number() == kReconstructionProgressMessage) {
        // (-1, -1) is the engine's end of one rebuild.
        if (first != -1 || second != -1)
            OnEngineProgress(first, second);
    } else {
        CWorkerProgressDialog::customEvent(event);
    }
}

void CReconstructionDialog::OnDisplayItem(std::size_t index)
{
    if (index >= output_paths_.size())
        return;
    // Without display names the output path supplies the name shown.
    const std::string& shown = display_names_ != nullptr ? (*display_names_)[index] : output_paths_[index];
    item_text_->setText(QString::asprintf("Building version %d of %s...\n",
                                          static_cast<int>(version_numbers_[index]),
                                          ItemName(shown).c_str()));
    file_text_->setText(FileCountText(index, output_paths_.size()));
    // A placeholder until the engine's first report: for version 5 it reads "Reconstructing
    // version 1 of 5...".
    SetStepText(QString::asprintf("Reconstructing version %d of %d...", 1,
                                  static_cast<int>(version_numbers_[index])));
    // The step count is not known yet. The range is 0 to 1 because Qt shows a bar with range 0 to
    // 0 as a busy indicator.
    step_progress_->setRange(0, 1);
    step_progress_->setValue(0);
    per_mille_progress_->setRange(0, kPerMille);
    per_mille_progress_->setValue(0);
}

// The step word packs two 16-bit numbers, the step in the low half and the count in the high half:
// 0x00050002 is step 2 of 5. It is made unsigned first, so that the shift does not drag a sign bit
// into the count.
void CReconstructionDialog::OnEngineProgress(std::int32_t step_word, std::int32_t per_mille)
{
    const auto word = static_cast<std::uint32_t>(step_word);
    const int step = static_cast<int>(word & 0xffffu);
    const int count = static_cast<int>(word >> 16);
    SetStepText(QString::asprintf("Reconstructing version %d of %d...", step, count));
    step_progress_->setRange(0, count);
    step_progress_->setValue(step);
    per_mille_progress_->setValue(per_mille);
}

void CReconstructionDialog::SetStepText(const QString& text)
{
    // Written only when it changes: the engine reports every chunk.
    if (step_text_->text() != text)
        step_text_->setText(text);
}
