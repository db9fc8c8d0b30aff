#pragma once
// The documents controller: what every document command stands on. This
// part holds the working paths of documents and the signed-in user's own
// folder, writing stored versions to files through the reconstruction
// dialog (with the block checksum lists of what was written), asking the
// user to close a file another application holds, keeping the files of
// running uploads out of a list to be wiped, and the united share list of
// the documents of one folder. Everything runs on the user-interface thread.
//
// Mapping for every document command on this system: a read-only work file
// is one whose owner's write bit is cleared.
//
// Fatal, for our own callers: arrays of different counts or a checksum
// output that is not empty (WriteDocumentToDisk), an empty path or an
// unknown open mode (CanOpenFile).
#include "ui/documents/ports/document_dialogs.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDocState;
class CFolderTree;
class Clock;
class NativeAppLauncher;
class Prompter;
class QWidget;
class WaitIndicator;
class vellumcrest_object_share_list;

namespace vc::documents {
class WorkFileChecker;
}

namespace vc::shell {
class CentralInterface;
class EnginePort;
class LocalFolders;
class MainFramePort;
} // namespace vc::shell

struct DocInterfacePorts
{
    vc::shell::EnginePort& engine;
    vc::shell::CentralInterface& central;
    vc::shell::MainFramePort& frame;
    vc::shell::LocalFolders& folders;
    Prompter& prompter;
    WaitIndicator& waits;
    const Clock& clock;
    NativeAppLauncher& launcher;
    DocumentDialogs& dialogs;
    // The change check of work files, handed to the session's document state.
    vc::documents::WorkFileChecker& work_file_checker;
    // The live folder tree of the filter tree view, or null while there is none.
    std::function<const CFolderTree*()> folder_tree;
};

class CDocInterface
{
public:
    using ChecksumList = std::vector<std::uint32_t>;

    // How CanOpenFile probes a file.
    enum OpenMode : int { kOpenRead = 1, kOpenWrite = 2, kOpenExclusive = 3 };

    explicit CDocInterface(const DocInterfacePorts& ports);
    CDocInterface(const CDocInterface&) = delete;
    CDocInterface& operator=(const CDocInterface&) = delete;

    // --- the signed-in user's documents folder ---
    // {"Users", "<user>'s documents"}.
    void GetUsersDocumentsFolder(QStringList& folder_names) const;
    // The same as one stored path text, "Users\<user>'s documents" (the
    // folder paths stored with documents keep the backslash).
    QString GetUsersDocumentsPath() const;

    // --- writing versions to files ---
    // Writes each version to its file through the reconstruction dialog.
    // No files: true at once, both flags false, no dialog. Killed: false with
    // the flags untouched. Otherwise aborted is the user's cancel and
    // needs_download tells that a version must be downloaded first; on
    // success with a checksum output it receives one list per file. A
    // failure wipes what it wrote, but never a file that was at a target
    // before and is still untouched.
    bool WriteDocumentToDisk(bool& aborted, const std::vector<std::uint32_t>& version_ids,
                             const std::vector<std::int64_t>& object_ids, const QStringList& file_paths,
                             const QStringList* display_names, bool with_metadata, bool secure_folders,
                             std::vector<ChecksumList>* checksums, bool& needs_download, QWidget* parent);
    // One version of one document to one file; the list, when asked for and
    // made, is copied into checksum.
    bool WriteVersionsToDisk(ChecksumList* checksum, std::int64_t object_id, std::uint32_t version_id,
                             const QString& file_path, bool with_metadata, bool secure_folders, bool& aborted,
                             bool& needs_download, QWidget* parent);

    // --- files held by other applications ---
    // Without a reason: one probe in the mode. With one: until the file is
    // free, asks the user to close it (Yes retries, No leaves the file,
    // Cancel sets cancelled, when given); a file that does not exist answers
    // false without asking, and so does every answer once the session is
    // no longer up.
    bool CanOpenFile(int mode, const QString& path, const QString* reason, bool* cancelled,
                     QWidget* parent = nullptr);

    // --- uploads ---
    // The session's document state (owned by the session, null between
    // sessions).
    void SetDocState(CDocState* state) { state_ = state; }
    // Removes from the list the first path equal to each active upload's
    // file (paths compare exactly; queued uploads are kept); the other paths
    // keep their order. Nothing without a state.
    void ExcludeActiveUploadFiles(QStringList& paths);

    // --- share lists ---
    // The engine's union of the share lists of the documents directly in the
    // folder (none for a folder that does not exist).
    bool SetShareListFromUsers(vellumcrest_object_share_list& share_list, const QStringList& folder_names);

private:
    DocInterfacePorts ports_;
    CDocState* state_ = nullptr;
};
