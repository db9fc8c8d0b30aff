// The progress dialogs whose work runs on a worker thread: each shows once
// its first second has passed, with its work held in the middle until the
// dialog is closed (closing stops the worker, which lets the hold go).
#include "dialog_layout/dialog_catalogue.h"
#include "support/shell/shell_harness.h"
#include "support/temp_dir.h"
#include "support/ui/manual_delay_timer.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/checksum/checksum_dialog.h"
#include "ui/documents/search/doc_search_dialog.h"
#include "ui/documents/search/doc_search_documents.h"
#include "ui/documents/versions/reconstruction_dialog.h"
#include "ui/messages/search/msg_search_dialog.h"
#include "ui/messages/search/msg_search_messages.h"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace vc::test {

namespace {

// Whether a run's worker has reached its hold; one run at a time.
std::atomic<bool> worker_held{false};

// Handed to the entries below as their last field. It reads true from the moment a worker enters
// HoldUntil and stays true after the hold lets go, until the next WorkerBench clears it.
bool WorkerHeld()
{
    return worker_held.load();
}

// Bounded, so that a dialog that never opens fails instead of hanging.
void HoldUntil(const std::function<bool()>& released)
{
    // Raised before the first wait, so a reader on another thread sees the hold while it lasts.
    // The flag is atomic because the worker writes it.
    worker_held = true;
    // The condition is tested before each sleep, so a hold that is already released returns
    // without waiting. Otherwise 5000 passes of at least 2 ms give up after ten seconds or a
    // little more, and the worker simply carries on.
    for (int wait = 0; wait < 5000 && !released(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// A worker dialog's bench: the first second passes as soon as it runs.
struct WorkerBench
{
    WorkerBench()
    {
        // Without this, the hold of an earlier entry would be taken for one in this run.
        worker_held = false;
        shell.StartOnline();
    }

    // Blocks until the dialog is closed. What the dialog works on must therefore be set up before
    // this call and outlive it.
    void Run(CWorkerProgressDialog& dialog)
    {
        dialog.SetWorkerServices(shell.waits, delay);
        // Queued, not called directly: a zero timer fires only once an event loop runs, so the
        // delay moves on after the dialog has started its modal loop and not before.
        QTimer::singleShot(0, [this] { delay.Advance(kWorkerDialogShowDelayMilliseconds); });
        dialog.DoModal();
    }

    // Declared first because the two members below are built from its popups and its clock.
    // Members are destroyed in reverse order, so both are gone before the shell is.
    ShellHarness shell;
    ScopedPopupRegistry installed{shell.frame.popups};
    ManualDelayTimer delay{shell.clock};
};

// The checksums of one work file, held once its file was announced.
class HeldChecksumDialog : public CChecksumDialog
{
public:
    using CChecksumDialog::CChecksumDialog;

private:
    // Sits between the worker and the dialog's own message target: it passes each message on, and
    // stops the worker on the one that announces a file.
    struct Hold : MessageTarget
    {
        explicit Hold(HeldChecksumDialog& dialog) : dialog(dialog) {}
        bool post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second) override
        {
            // Forwarded before the hold, so the dialog already has the announcement while the
            // worker stands still.
            const bool posted = dialog.message_target()->post_message(message, first, second);
            // The parameter is unsigned, so a -1 arrives as its largest value and has to be cast
            // back to be recognised. An item message with -1 passes straight through, while one
            // with 0 holds.
            if (message == kChecksumItemMessage && static_cast<std::intptr_t>(first) != -1)
                HoldUntil([this] { return dialog.cancel_requested(); });
            return posted;
        }
        HeldChecksumDialog& dialog;
    };

    // Puts the hold in the worker's path. The real target is still reached, through
    // message_target() in the hold.
    MessageTarget& WorkerTarget() override { return hold_; }

    // Built after the base class and destroyed before it, so the worker must have stopped posting
    // by the time this dialog's destructor runs.
    Hold hold_{*this};
};

} // namespace

// Each entry gives a title, the class names it covers and a function that builds and runs the
// dialog over the main window. The two empty fields are the answers to other dialogs and the page
// filler, which these dialogs do without.
std::vector<DialogEntry> ProgressDialogEntries()
{
    return {
        {"Searching Documents",
         {"CDocSearchDialog"},
         [](QWidget& main_window) {
             WorkerBench b;
             std::vector<doc_search::SearchDocument> documents(10);
             for (std::size_t index = 0; index < documents.size(); ++index) {
                 // Ids run from 1 to 10, one above the index, and the names carry the same number:
                 // index 7 is id 8, "Quarterly report 8".
                 documents[index].id = static_cast<std::int64_t>(index + 1);
                 documents[index].name = "Quarterly report " + std::to_string(index + 1);
             }
             doc_search::SearchDocuments search(b.shell.engine, documents);
             // The fetch callback is set before the dialog exists, so it reaches the dialog
             // through this pointer. Null counts as not yet released, and atomic access lets the
             // worker read what this thread writes.
             std::atomic<const CDocSearchDialog*> running{nullptr};
             search.on_fetch = [&running](std::int64_t id) {
                 if (id == 8)
                     HoldUntil([&running] {
                         return running.load() != nullptr && running.load()->cancel_requested();
                     });
             };
             documents::DocSearchCriteria criteria;
             criteria.text_filter = true;
             criteria.in_name = true;
             criteria.in_content = true;
             // The word is in all ten names, so the name test alone matches every document.
             criteria.text = QStringLiteral("report");
             CDocSearchDialog dialog(b.shell.engine, "alice", criteria, &main_window);
             // Must come before the run: with the pointer still null, closing the dialog could not
             // release the hold, which would last to its bound.
             running = &dialog;
             b.Run(dialog);
         },
         {},
         {},
         &WorkerHeld},
        {"Searching Messages",
         {"CMsgSearchDialog"},
         [](QWidget& main_window) {
             WorkerBench b;
             std::vector<msg_search::SearchMessage> messages(10);
             for (std::size_t index = 0; index < messages.size(); ++index) {
                 messages[index].id = static_cast<std::int64_t>(index + 1);
                 messages[index].subject = "Figures for the board " + std::to_string(index + 1);
             }
             msg_search::SearchMessages search(b.shell.engine, messages);
             std::atomic<const CMsgSearchDialog*> running{nullptr};
             search.on_fetch = [&running](std::int64_t id) {
                 // Holds on the third of the ten ids, by the same pointer scheme as the document
                 // search above.
                 if (id == 3)
                     HoldUntil([&running] {
                         return running.load() != nullptr && running.load()->cancel_requested();
                     });
             };
             messages::MessageSearchCriteria criteria;
             criteria.current_user = "alice";
             criteria.include_sent = criteria.include_received = true;
             criteria.text_filter = true;
             criteria.in_subject = true;
             // The subjects begin with a capital "Figures", so they match only where the search
             // ignores case.
             criteria.text = "figures";
             CMsgSearchDialog dialog(b.shell.engine, criteria, &main_window);
             running = &dialog;
             b.Run(dialog);
         },
         {},
         {},
         &WorkerHeld},
        {"Reconstructing versions",
         {"CReconstructionDialog"},
         [](QWidget& main_window) {
             WorkerBench b;
             TempDir folder;
             // Takes the place of the engine's reconstruction: it reports progress once, holds
             // until cancelled and then returns false, so no version is written.
             b.shell.engine.script.reconstruct = [](std::int64_t, std::uint32_t, bool, OutputStreamArray&,
                                                    vellumcrest_notification_callback progress,
                                                    std::uintptr_t data, const std::atomic<bool>* cancel,
                                                    bool&) {
                 // The third argument packs two numbers into one: 2 in the low sixteen bits and 3
                 // above them, which makes 196610.
                 progress(0x20, data, 2 | (3 << 16), 250);
                 // A null cancel flag could never be raised, so it counts as released and the hold
                 // ends at once.
                 HoldUntil([cancel] { return cancel == nullptr || cancel->load(); });
                 return false;
             };
             // The ids, versions and paths are matched by position, so the three lists must keep
             // the same length: 70 goes with version 1 and the path ending in "0.doc".
             const std::vector<std::int64_t> ids{70, 71, 72};
             const std::vector<std::uint32_t> versions{1, 2, 3};
             std::vector<std::string> paths;
             for (int index = 0; index < 3; ++index)
                 paths.push_back(
                     (folder.path() / ("Quarterly report " + std::to_string(index) + ".doc")).string());
             CReconstructionDialog dialog(b.shell.engine, ids, versions, paths, nullptr, false, true, false,
                                          &main_window);
             b.Run(dialog);
         },
         {},
         {},
         &WorkerHeld},
        {"Checksums",
         {"CChecksumDialog"},
         [](QWidget& main_window) {
             WorkerBench b;
             TempDir folder;
             const std::string path = (folder.path() / "Quarterly report.doc").string();
             // The stream is a temporary, closed at the end of this statement, so all 200,000
             // bytes are written out before the file is opened for reading below.
             std::ofstream(path, std::ios::binary) << std::string(200'000, 'x');
             const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
             std::vector<std::uint32_t> list{0, 0, 1};
             const std::vector<std::int64_t> ids{100};
             const std::vector<std::string> names{path};
             const std::vector<int> fds{fd};
             const std::vector<CChecksumDialog::ChecksumList*> lists{&list};
             {
                 // The inner block destroys the dialog before the descriptor is closed. The
                 // descriptor belongs to this function, and the lists hold a pointer to a local,
                 // so both must outlast the dialog.
                 HeldChecksumDialog dialog(b.shell.engine, ids, names, fds, lists, true, false, &main_window);
                 b.Run(dialog);
             }
             ::close(fd);
         },
         {},
         {},
         &WorkerHeld},
    };
}

} // namespace vc::test
