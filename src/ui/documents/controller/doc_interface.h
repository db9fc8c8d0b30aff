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
#include "engine/foundation/containers/vellumcrest_rehash_map.h"
#include "ui/components/ports/prompter.h"
#include "ui/documents/ports/document_dialogs.h"
#include "ui/documents/ports/document_pane_view.h"
#include "ui/documents/state/doc_state.h"
#include "ui/documents/state/doc_state_folders.h"
#include "ui/shell/ports/documents_login_summary.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
class CHostTreeView;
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
    // The documents pane, or null while there is none.
    std::function<DocumentPaneView*()> view;
    // The live filter tree view, or null while there is none.
    std::function<vc::shell::CHostTreeView*()> filter_tree;
    // The parent of the session's dialogs.
    QWidget* dialog_parent = nullptr;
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
    ~CDocInterface();

    // --- the session ---
    // The session's document state; fatal before Start and after ResetSession.
    CDocState& GetStateObject() const;
    bool HasStateObject() const { return state_ != nullptr; }
    QString GetCurrentUserName() const;
    QString GetOfficeName() const;
    // After the login: the state and the work files secured at the last
    // session end are restored below the user's folder, the state is stored
    // and the list shows the current filter. False ends the session before
    // it began (the state as stored stays as it was).
    bool Start(const vc::shell::DocumentsLoginSummary& login);
    // Right after Start: what the last session left unfinished. False when
    // the session ended during the questions.
    bool ReloadDocuments();
    bool SessionStateRestore(std::vector<std::int64_t>& changed_ids);
    // The session's end: the state stored, the work files secured in the
    // local state and then wiped (read-only copies wiped unstored unless the
    // connection was lost).
    void SessionStateInit(bool connection_lost);
    void ResetSession();
    // Asked before a disconnect or a close.
    bool CanDisconnect();

    bool IsStarted() const { return started_; }
    std::uint32_t GetCurrentFilter() const { return current_filter_; }
    const QStringList& WipeList() const { return wipe_list_; }
    // The filter cache the last Start handed to the first display, or null.
    const CDocState::CachedFilters* InitialFilterCache() const { return initial_filter_cache_; }
    // The valid filter for an id: 101 to 111 and folder filters from 1100 kept, else 101.
    static std::uint32_t CheckedFilter(std::uint32_t filter);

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
    // Whether the main window still runs a session (online or offline).
    bool IsSessionUp() const;
    bool IsOnlineNow() const;
    PromptAnswer Ask(const QString& text, PromptIcon icon, PromptButtons buttons);
    DocumentPaneView& View() const;
    void RemoveFromAllFilters(std::int64_t object_id);
    // The state and the work files the last session end stored.
    bool LoadStateWithWorkFiles(std::unique_ptr<vellumcrest_serialized_object>& loaded);
    // The parts of the restoration.
    bool RestoreReadOnlyCopies(std::vector<std::int64_t>& changed_ids);
    bool RestoreCheckedOutCopies(std::vector<std::int64_t>& changed_ids);
    bool RestoreTransfers(std::vector<std::int64_t>& changed_ids);
    bool RestoreDownloads(std::vector<std::int64_t>& changed_ids);
    // The parts of the session end.
    void BuildCaches();
    void DropVanishedEntries();

    DocInterfacePorts ports_;
    vc::documents::LocalDocStateFolders state_folders_;
    // The session's state when Start made it; state_ points at it (or at
    // one a test attached).
    std::unique_ptr<CDocState> owned_state_;
    CDocState* state_ = nullptr;
    bool active_ = false;
    std::uint32_t current_filter_ = CDocState::kDefaultFilter;
    bool started_ = false;
    // The distinct document status texts met while listing.
    QStringList status_texts_;
    // Wiped when the session is reset.
    QStringList wipe_list_;
    std::uint64_t list_change_stamp_ = 0;
    CRehashMap<std::int64_t, std::int64_t, std::uint64_t, std::uint64_t> enable_words_{17, 10};
    const CDocState::CachedFilters* initial_filter_cache_ = nullptr;
};
