#pragma once
// Makes document versions clear files on disk: a modal progress dialog whose
// worker thread ("reconstruct_thread") asks the engine to rebuild one output
// after the other into its file and, when asked, into a block-checksum list
// in the same pass. Every output names an object id, a version number and a
// file path, all made by the caller; display names, when given, are shown
// instead of the paths.
//
// Raw outputs hold the version's own stored stream, decrypted and without
// any delta applied, followed by the stream's metadata as the file's trailer;
// the others hold the version rebuilt in full through its delta chain.
//
// Answers: kIdOk when the worker reached its end (also after a failed
// rebuild: read success() and not_downloaded()), kIdCancel after Cancel
// (cancel_requested() is set), -2 when the session ended under it (the
// worker is stopped and waited for first). A failed rebuild ends the run:
// earlier outputs are complete, the failed one is partial, later ones are not
// written; the caller deletes the files when success() is false.
//
// Fatal, for our own callers: arrays of different counts, checksums asked of
// a dialog made without them, an output index out of range.
#include "ui/shell/dialogs/worker_progress_dialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vc::shell {
class EnginePort;
}

inline constexpr int kReconstructionTemplate = 181;
inline constexpr int kIdReconstructionStepProgress = 1261;
inline constexpr int kIdReconstructionPerMilleProgress = 1262;
inline constexpr int kIdReconstructionItemText = 1265;
inline constexpr int kIdReconstructionStepText = 1267;
inline constexpr int kIdReconstructionFileText = 1519;
// The worker's messages: the output it starts (index), or its end (-1).
inline constexpr std::uint32_t kReconstructionItemMessage = 3058;
// The engine's rebuild progress (code 0x20) as a window message.
inline constexpr std::uint32_t kReconstructionProgressMessage = 3057;
inline constexpr const char* kReconstructionThreadName = "reconstruct_thread";

class CReconstructionDialog : public CWorkerProgressDialog
{
    Q_OBJECT

public:
    // The arrays stay the caller's and are not touched during the run;
    // display_names may be null.
    CReconstructionDialog(vc::shell::EnginePort& engine, const std::vector<std::int64_t>& object_ids,
                          const std::vector<std::uint32_t>& version_numbers,
                          const std::vector<std::string>& output_paths,
                          const std::vector<std::string>* display_names, bool raw, bool checksums,
                          bool secure_files, QWidget* parent);
    ~CReconstructionDialog() override;

    // Every rebuild succeeded (true until a cancel or a failed rebuild).
    bool success() const { return success_; }
    // The worker went through to its end.
    bool work_done() const { return done_; }
    // The engine found that the output's content is not in the local store.
    bool not_downloaded(std::size_t index) const;
    // Copies the block-checksum list of an output.
    void GetChecksum(std::size_t index, std::vector<std::uint32_t>& out) const;

    // What an item line shows of a name: the part after the last '\' or '/',
    // with trailing separators dropped first.
    static std::string ItemName(const std::string& name);

    QLabel& ItemText() const { return *item_text_; }
    QLabel& FileText() const { return *file_text_; }
    QLabel& StepText() const { return *step_text_; }
    QProgressBar& StepProgress() const { return *step_progress_; }
    QProgressBar& PerMilleProgress() const { return *per_mille_progress_; }

protected:
    void OnInitDialog() override;
    void customEvent(QEvent* event) override;
    void Work() override;

private:
    void OnDisplayItem(std::size_t index);
    void OnEngineProgress(std::int32_t step_word, std::int32_t per_mille);
    void SetStepText(const QString& text);

    vc::shell::EnginePort& engine_;
    const std::vector<std::int64_t>& object_ids_;
    const std::vector<std::uint32_t>& version_numbers_;
    const std::vector<std::string>& output_paths_;
    const std::vector<std::string>* display_names_;
    const bool raw_;
    const bool checksums_;
    const bool secure_files_;

    std::vector<std::vector<std::uint32_t>> checksum_lists_;
    std::vector<std::uint8_t> not_downloaded_;
    bool done_ = false;
    bool success_ = false;

    QLabel* item_text_;
    QLabel* file_text_;
    QLabel* step_text_;
    QProgressBar* step_progress_;
    QProgressBar* per_mille_progress_;
    QPushButton* cancel_button_;
};
