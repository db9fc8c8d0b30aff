#pragma once
// Tells whether work files still hold what was written to them: a modal
// progress dialog ("Vellumcrest - Detecting Changes") whose worker thread
// ("checksum_thread") reads each open file once and compares it with its
// block checksum list (compare mode), or records a new list into an empty
// one (compute mode). In compare mode with the delta flag, the engine then
// judges whether each changed file is worth sending as a difference.
//
// The descriptors are the caller's: opened for reading before and closed
// after the dialog, which only reads them (and leaves a completed file at
// its start). The lists are the caller's too; the dialog never empties a
// list, the caller does that for the files found changed.
//
// Answers: kIdOk when the worker went through its files (read completed()
// for whether every file was handled), kIdCancel after Cancel, -2 when the
// session ended under it. Every way out waits for the worker first, so the
// descriptors outlive every read. A failing file (seek, length, read) or a
// failing delta test ends the run with completed() false; flags of earlier
// files stay, but callers take none of them.
//
// Fatal, for our own callers: arrays of different counts, GetChanged of a
// dialog that computes, GetDeltaCandidate of a dialog without the delta
// flag, an index out of range.
#include "ui/documents/checksum/progress_throttle.h"
#include "ui/shell/dialogs/worker_progress_dialog.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vc::shell {
class EnginePort;
}

inline constexpr int kChecksumTemplate = 184;
inline constexpr int kIdChecksumFileCounter = 1519;
inline constexpr int kIdChecksumItemText = 1265;
inline constexpr int kIdChecksumProgress = 1077;
// The worker's messages: the file it starts (index), or its end (-1).
inline constexpr std::uint32_t kChecksumItemMessage = 1026;
inline constexpr const char* kChecksumThreadName = "checksum_thread";

class CChecksumDialog : public CWorkerProgressDialog
{
    Q_OBJECT

public:
    using ChecksumList = std::vector<std::uint32_t>;

    // The arrays stay the caller's and must outlive the dialog; file_names
    // are full paths, only shown.
    CChecksumDialog(vc::shell::EnginePort& engine, const std::vector<std::int64_t>& object_ids,
                    const std::vector<std::string>& file_names, const std::vector<int>& files,
                    const std::vector<ChecksumList*>& lists, bool compare, bool delta, QWidget* parent);
    ~CChecksumDialog() override;

    // Every file was handled, without failure and without cancel.
    bool completed() const { return completed_.load(); }
    // The worker went through to its end.
    bool finished() const { return finished_.load(); }
    bool GetChanged(std::size_t index) const;
    bool GetDeltaCandidate(std::size_t index) const;

    // What the item line shows of a path: the part after its last "/" (a
    // trailing separator, from another user's name, is dropped first).
    static std::string ItemName(const std::string& path);

    QLabel& FileCounter() const { return *file_counter_; }
    QLabel& ItemText() const { return *item_text_; }
    QProgressBar& Progress() const { return *progress_; }

protected:
    void OnInitDialog() override;
    void customEvent(QEvent* event) override;
    void Work() override;
    // Where the worker posts its item and block messages: the dialog, the
    // block progress thinned out.
    virtual MessageTarget& WorkerTarget() { return progress_throttle_; }

private:
    void OnDisplayItem(std::size_t index);
    bool CheckFile(std::size_t index);

    vc::shell::EnginePort& engine_;
    const std::vector<std::int64_t>& object_ids_;
    const std::vector<std::string>& file_names_;
    const std::vector<int>& files_;
    const std::vector<ChecksumList*>& lists_;
    const bool compare_;
    const bool delta_;

    std::atomic<bool> finished_{false};
    std::atomic<bool> completed_{false};
    // Written by the worker only, read once it has ended.
    std::vector<std::uint8_t> changed_;
    std::vector<std::uint8_t> delta_candidates_;
    ProgressThrottle progress_throttle_{*message_target()};

    QLabel* file_counter_;
    QLabel* item_text_;
    QProgressBar* progress_;
    QPushButton* cancel_button_;
};
