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
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/shell/process_launcher.h"
#include "ui/documents/controller/copy_questions.h"
#include "ui/documents/controller/doc_filter_params.h"
#include "ui/documents/controller/enable_word_map.h"
#include "ui/documents/controller/export_mode.h"
#include "ui/documents/controller/question_outcome.h"
#include "ui/documents/controller/selection_words.h"
#include "ui/documents/controller/version_questions.h"
#include "ui/documents/creation/create_request.h"
#include "ui/documents/creation/create_wiz_run.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/pane/doc_search_criteria.h"
#include "ui/documents/ports/document_dialogs.h"
#include "ui/documents/ports/document_pane_view.h"
#include "ui/documents/properties/document_properties_services.h"
#include "ui/documents/state/doc_state.h"
#include "ui/documents/state/doc_state_folders.h"
#include "ui/documents/versions/document_versions_services.h"
#include "ui/shell/ports/chat_log_record.h"
#include "ui/shell/ports/login_summary.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Action;
class CFolderTree;
class FolderTreeNode;
class Clock;
class DocumentMail;
class NativeAppLauncher;
class Prompter;
class QWidget;
class WaitIndicator;
class vellumcrest_object_info;
class vellumcrest_object_share_list;
struct vellumcrest_object_summary;

namespace vc::documents {
class CommandOwner;
class SharedChecksumList;
class WorkFileChecker;
namespace private_data {
class ReadMarkGatherer;
} // namespace private_data
} // namespace vc::documents

namespace vc::platform {
class FileSystem;
} // namespace vc::platform

namespace vc::shell {
class CHostTreeView;
class CentralInterface;
class EnginePort;
class LocalFolders;
class MainFramePort;
class OpenFilesLook;
class RowRemovalBatch;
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
    // The main window's unread indicator follows the unread documents.
    std::function<void()> update_unread_indicator;
    // Starts the user's comparison program.
    ProcessLauncher& process_launcher = DefaultProcessLauncher();
    // The desktop's mail program and the notification wizard; none: there
    // is no mail program and Send Email Notification does nothing.
    DocumentMail* mail = nullptr;
};

class CDocInterface : public DocumentPropertiesServices, public DocumentVersionsServices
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
    QString GetCurrentUserName() const override;
    QString GetOfficeName() const;
    // Every user name of the local database while a session is ready (online
    // or offline); none otherwise.
    QStringList GetUserNames();
    // After the login: the state and the work files secured at the last
    // session end are restored below the user's folder, the state is stored
    // and the list shows the current filter. False ends the session before
    // it began (the state as stored stays as it was).
    bool Start(const vc::shell::LoginSummary& login);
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
    // no longer up. Given a look, the probes answer from it and every
    // answer of the user renews it (open_files_look.h).
    bool CanOpenFile(int mode, const QString& path, const QString* reason, bool* cancelled,
                     QWidget* parent = nullptr, vc::shell::OpenFilesLook* look = nullptr);

    // --- uploads ---
    // The session's document state (owned by the session, null between
    // sessions).
    void SetDocState(CDocState* state) { state_ = state; }
    // Removes from the list the first path equal to each active upload's
    // file (paths compare exactly; queued uploads are kept); the other paths
    // keep their order. Nothing without a state.
    void ExcludeActiveUploadFiles(QStringList& paths);

    // --- transfers ---
    // A creation completed: each new document's first upload is queued at
    // the head, the first document's first; a source in the work folder
    // becomes the document's locked work file.
    void ServerResponseCreateSuccess(Action& action);
    // Resumes the uploads of the documents that still need one (locked here,
    // an incomplete newest version, none running), asking for a source that
    // moved. cancelled: the user called it off or the source could not be
    // used; the owner's queued requests are then withdrawn. True when
    // anything was queued; owner_id 0 takes a new owner and pumps.
    // With changed_sources, a document whose source file no longer has the
    // length its version recorded is listed there and left out instead of
    // calling the resume off.
    bool ResumeTransfers(const std::vector<std::int64_t>& ids, bool& cancelled, std::uint32_t owner_id,
                         std::vector<std::int64_t>* changed_sources = nullptr);
    void ServerResponseUploadProgress(std::int64_t id, std::uint32_t version, double progress);
    // Another report of this user's upload (the engine's notification).
    void ServerNotificationUploadProgress(std::int64_t id, double progress);
    // The record stays, inactive, for a later resume. source_cut: the
    // upload's own read found its file cut (see DocumentsArea).
    void ServerResponseUploadAborted(std::int64_t id, bool source_cut);
    // The upload finished: its record is forgotten, its batch continues and
    // the work file follows the new version.
    void ServerResponseUploadDequeue(Action& action);
    // A download ended; true when the walk queued its next download (the
    // follow-ups then travel with it and the request's list is emptied).
    bool ServerResponseDownloadAbort(Action& action);
    bool ServerResponseDownloadDequeue(Action& action);

    // --- the document command pattern ---
    // The documents a command acts on. With a documents folder selected in
    // the focused filter tree: its documents, and with the user's Yes to the
    // command's sub-folder question (asked only when the folder has
    // sub-folders) those below it too; otherwise the rows selected in the
    // list. False, with ids empty, when the user cancels, the session ends
    // during the question or nothing is selected. command_code is a code with
    // a sub-folder question (Download, Remove Local Copy, Delete, Mark as
    // Read, Flag, E-mail, Check Out, Check In, Undo Check Out, Override Check
    // Out, Send Email Notification, Work with Latest Version, Clear Work
    // Files); another is fatal.
    bool SelectDocumentsForCommand(int command_code, std::vector<std::int64_t>& ids);
    // While the idle lockout is up no command queues anything.
    bool IsLockedOut() const;

    // --- document queries ---
    // A work record not marked locked: a read-only viewing copy.
    bool IsOpenForViewing(std::int64_t id) const;
    // The document's name; empty when the document vanished (it then leaves
    // every filter) or its header cannot be read.
    QString GetHeaderName(std::int64_t id);
    // Remembers a status text met on a document: not an empty one, nor one
    // already listed (ASCII letters compared without case).
    void AddStatusString(const QString& status);

    // --- check-out ---
    // The Check Out command over the selection: documents the user may not
    // lock or that another user holds are refused (all of them: a message;
    // some: the question whether to go on without them). True when the lock
    // request was queued. owner_id 0 takes a new owner and pumps.
    bool CheckOutCommand(std::uint32_t owner_id);
    // Queues one lock request for the documents not yet locked by this
    // client; a document that cannot be locked refuses the whole list with a
    // message. False when nothing was queued.
    bool CheckOutDocuments(const std::vector<std::int64_t>& ids, std::uint32_t owner_id);
    // The locks are granted: each read-only viewing copy becomes the
    // writable work file under the document's working name (a changed one
    // only if the user keeps the changes; an outdated one is wiped). Locks
    // taken for a property change touch no file.
    void ServerResponseObjectsLocked(const std::vector<std::int64_t>& ids, bool property_change);

    // --- undo check-out and lock loss ---
    // The Undo Check Out command over the selection (owner_id 0 takes a new
    // owner and pumps). True when a request was queued.
    bool UndoCheckOutCommand(std::uint32_t owner_id);
    // Undo Check Out of every document this user holds checked out here.
    bool UndoCheckOutAll(std::uint32_t owner_id);
    // Unlocks the documents checked out here: unchanged work files stay as
    // read-only copies, changed ones are wiped once the user agrees (and a
    // fresh read-only copy follows the unlock); a document without any
    // complete version is deleted instead. True when a request was queued.
    bool UndoCheckOut(const std::vector<std::int64_t>& ids, std::uint32_t owner_id);
    // The Override Check Out command over the selection.
    bool OverrideCheckOutCommand(std::uint32_t owner_id);
    // Breaks the locks other users (or this user elsewhere) hold on the
    // documents the user may override, after asking per document; a
    // document without a complete version is deleted instead. True when a
    // request was queued.
    bool Override(const std::vector<std::int64_t>& ids, std::uint32_t owner_id);
    // The unlock request completed: the work files become read-only copies
    // (or go, when the request said so or an upload was pending), and the
    // discarded documents (extra_ids) get fresh read-only copies.
    void ServerResponseObjectsUnlocked(const Action& request);
    // Another user broke this user's lock on the document.
    void ServerNotificationLockOverridden(std::int64_t id, const QString& user_name);
    // The documents were deleted at the office by the user.
    void ServerNotificationObjectsDeleted(const std::vector<std::int64_t>& ids, const QString& user_name);
    // The deletion completed: every record of the documents goes, and their
    // files are wiped without asking.
    void ServerResponseObjectsDeleted(const std::vector<std::int64_t>& ids);

    // --- check-in ---
    // The Check In command over the selection (the sub-folder question
    // asked), with Shift as it was held when the command was chosen.
    // owner_id 0 takes a new owner and pumps.
    bool CheckInCommand(std::uint32_t owner_id, bool shift_held);
    // Every document this user holds checked out on this machine; nothing
    // happens for none.
    bool CheckInAll(std::uint32_t owner_id, bool shift_held);
    // Changed work files become new versions (a delta where the change
    // check found one worthwhile), unchanged ones are unlocked. True when a
    // request was queued. Nothing is wiped or queued when a changed work
    // file cannot be opened.
    bool CheckIn(const std::vector<std::int64_t>& ids, bool shift_held, std::uint32_t owner_id);
    // The file system the uploads of checked-in work files read through; the
    // real one unless replaced (the replacement must outlive the uploads).
    void SetCheckInReads(vc::platform::FileSystem& files) { check_in_reads_ = &files; }
    // A completed version change: a created version registers its pending
    // upload, a roll-back replaces a read-only copy, others refresh rows.
    void ServerResponseObjectsModified(Action& action);

    // --- work files ---
    // Work with Latest Version over the selection (a folder of the focused
    // filter tree, with its sub-folders when the user says so, or the
    // selected rows): WorkWithDocuments with no follow-up.
    bool WorkWithLatestCommand();
    // Writes or refreshes the read-only work files of the documents; a
    // checked-out copy is never touched. True only when it queued downloads
    // instead of writing: the follow-up (may be null) is then this
    // operation's, run after the work step for the download-and-work choice
    // and dropped for "Download Only". Otherwise false, and the follow-up is
    // dropped here.
    bool WorkWithDocuments(const std::vector<std::int64_t>& ids, std::unique_ptr<Action> follow_up);
    // Clear Work Files over the selection (the folder question, or the
    // question about the selected rows); false when nothing was cleared.
    bool ClearWorkFilesCommand();
    // Clears every read-only work file after one question; nothing to ask
    // about when there is none.
    bool ClearAllWorkFiles();
    // Wipes the read-only work files of the documents and forgets their
    // entries; checked-out copies stay. False when the user cancelled the
    // question to close a file, else whether every listed file went to the
    // secure deletion (true when there was nothing to clear).
    bool ClearWorkFiles(const std::vector<std::int64_t>& ids);
    // Opens the work folder (or the selected folder's place in it, when a
    // document below that folder has a work file) in the desktop's file
    // manager; false when nothing was opened.
    bool ExploreWorkFiles();

    // --- compare changes ---
    // Compare Changes from the menu: the first selected document.
    bool CompareChangesCommand();
    // The document's work file against its newest stored version (the newest
    // downloaded one offline): both are copied into the temporary folder and
    // the older side goes to the comparison program as the original. True
    // only when the command was handed on to a download (it then runs again
    // as a queued step); false otherwise, also after a comparison started.
    bool CompareChanges(std::int64_t id);
    // Starts the user's comparison program ("Main Window Settings", "Compare
    // Command Executable", asked for when there is none) with the original
    // and the changed file, for two files of one comparable type that both
    // exist. The output names where a
    // word processor's comparison would be saved; nothing here makes it. True
    // when the program was started.
    bool ShowDifferences(const QString& original, const QString& changed, const QString& output);

    // --- read marks, flags, receipts and lock information ---
    // The parts of a document MarkAsRead may mark read (a mask).
    enum ReadPart : std::uint32_t {
        kReadContent = 1,
        kReadNotes = 2,
        kReadTasks = 4,
        kReadShareList = 8,
        kReadAllParts = 255,
    };
    // The commands over the selection, and Mark All as Read over the unread
    // documents or the list's rows. owner_id 0 takes a new owner and pumps.
    bool MarkAsReadCommand(std::uint32_t owner_id);
    bool MarkAsReadAll(std::uint32_t owner_id);
    // Queues one private-data change per document with an unread part among
    // the parts asked for (in id order). True when a request was queued.
    bool MarkAsRead(const std::vector<std::int64_t>& ids, std::uint32_t parts, std::uint32_t owner_id);
    // The same for read marks a command gathered while it read the documents
    // for its own work, so that each is fetched once; when one of them
    // vanished, MarkAsRead's warning and nothing queued.
    bool MarkFetchedAsRead(vc::documents::private_data::ReadMarkGatherer&& gathered, std::uint32_t owner_id);
    bool MarkDocumentAsRead(std::int64_t id, std::uint32_t parts, std::uint32_t owner_id);
    bool FlagDocumentsCommand(std::uint32_t owner_id);
    // The flag dialog over the documents' common flag; read-only unless
    // fully online. True when the new flag was queued.
    bool FlagDocuments(const std::vector<std::int64_t>& ids, std::uint32_t owner_id);
    // The receipts owed for the versions up to each viewed version (one per
    // document, same order): the receipt messages through the messages
    // area, then the versions recorded as sent. message_context is handed
    // on to the messages area unchanged. True when receipts went out and
    // the record was queued.
    bool SendReceipts(const std::vector<std::int64_t>& ids, const std::vector<std::uint32_t>& viewed_versions,
                      bool ask, QWidget* message_context, std::uint32_t owner_id);
    bool SendDocumentReceipt(std::int64_t id, std::uint32_t viewed_version, bool ask,
                             QWidget* message_context, std::uint32_t owner_id);
    // Who holds the selected document's lock and since when.
    void ShowLockInformation();

    // --- requests: the welcome document, private-data changes ---
    // At a new user's first login: "Welcome to Vellumcrest.rtf" in the
    // user's documents folder from the policy's welcome text, shared with
    // the user alone as Manager. True when the create request was queued
    // (and the pump told); every failure is logged and leaves no file.
    bool CreateWelcomeDocument();

    // Queues the create request of one new document made from a local file:
    // the file opened once (its descriptor goes with the request and later
    // feeds version 1's upload), its length, the header, metadata and create
    // record from the settings, then the type 9 record at the queue's tail
    // and the pump message. Nothing is queued unless the result is kQueued.
    CreateRequestResult QueueCreateRequest(const DocumentCreateSettings& settings,
                                           const CreateRequestSource& source,
                                           const CreateRequestOptions& options);

    // The New commands: the create wizard with the proposed name (either may
    // be empty) makes the new file, which becomes the new document's work
    // file. True when the create request was queued.
    bool CreateDocWizard(const QString& proposed_name, const QString& template_key);
    // The Folder command: a text document describing a folder, named after
    // it ("%s.txt" or "%s Folder.txt"). True when the create request was queued.
    bool CreateFolderDocument();
    static QString FolderDocumentName(const QString& folder_name);
    // A finished chat's transcript as "Chat Log (participants) end time.rtf"
    // in the user's "My Chat Logs" folder, shared with the user alone. True
    // when the create request was queued; failures go to the trace log.
    bool CreateChatLogDoc(const ChatLogRecord& chat);
    // The messages area's archive file, moved into "My Message Archives" as
    // "Message Archive time.rtf". True when the create request was queued;
    // on a failure the file it was given (or moved) is wiped.
    bool CreateMessageArchive(const QString& archive_file);
    // --- importing local files ---
    // Import...: the files the user chooses, imported when the session still
    // allows it.
    bool ImportFilesCommand();
    // The files (chosen or dropped) as one batch, one document per file,
    // after the probe of files other programs hold and the create wizard.
    // Every file taken is free in a look at the other processes' files
    // taken after the last probe and the user's last answer. Nothing while
    // locked out or for no files; a file inside the work folder stops
    // everything with a box. True when the first create request was queued.
    bool ImportFiles(const QStringList& files);
    // Import Directory...: the directory the user chooses.
    bool ImportDirectoryCommand();
    // Every file of the directory (its sub-directories' too when the wizard
    // says so), online only. A directory inside the user's temporary folder
    // holds copies made here: they move to working paths under names that
    // do not collide and are imported as work files. title replaces the
    // wizard's when not empty. True when the first create request was queued.
    bool ImportDirectory(const QString& directory, const QString& title);
    // A batch of files inside the work folder (settings taken over); true
    // when its first create request was queued.
    bool ImportWorkFiles(std::uint32_t owner_id, const QStringList& paths,
                         std::unique_ptr<DocumentCreateSettings> settings);
    // Takes the batch's next file (with resume: its current file again) and
    // queues its create request, the advance stored first. Files that cannot
    // be opened are skipped with a status line; a file whose id a document
    // holds asks whether to skip it, saying whether that document has the
    // same path, differs only in case or is another path (on resume one of
    // the same path was created before and is skipped silently). False when
    // the batch ended, was stopped or cannot go on now (it then stays
    // stored).
    bool ImportNextFile(std::int64_t batch_id, std::uint32_t owner_id, bool resume);
    // The name and folders the batch's current file becomes a document by,
    // and that document's id when it exists (0 when not); false when the
    // engine cannot tell.
    bool FindImportDocument(const VellumcrestFileIterator& iterator, const DocumentCreateSettings& settings,
                            std::vector<std::string>& folders, std::string& name, std::int64_t& existing);
    // How the existing document that the batch's file found by its id
    // stands to the file's folders and name; held_path gets its path as a
    // box shows it. Nothing when its header does not read.
    std::optional<VellumcrestDocument::PathMatch> MatchImportDocument(std::int64_t existing,
                                                                      const std::vector<std::string>& folders,
                                                                      const std::string& name,
                                                                      QString& held_path);
    // Asks whether to skip the file whose id the existing document holds,
    // giving the reason by the match. True to skip it and go on; false to
    // end the batch, or when the session went down meanwhile.
    bool AskToSkipImportFile(std::int64_t existing,
                             const std::optional<VellumcrestDocument::PathMatch>& match,
                             const QString& held_path, const std::vector<std::string>& folders,
                             const std::string& name);
    // At the session start, before the uploads are resumed: the upload of a
    // batch's current file whose document was made but never completed (the
    // create's success records it without a store of its own) is recorded
    // again, so that its resumption takes it up and carries the batch on.
    void RecordInterruptedImportUploads();

    // --- new files in the work folder ---
    // Offers the files of the work folder that belong to no document for
    // import: interactive, the menu's command (a scan that finds nothing
    // says so); otherwise before a disconnect, where Ignore wipes them all.
    // True tells a disconnect to wait: the user cancelled, an import was
    // queued or something failed. part_of_operation: the caller pumps.
    bool DetectNewWorkFiles(bool part_of_operation, bool interactive);
    // Why a taken copy has no next name.
    enum class NoNextCopyName {
        kLastCount, // "Copy (4294967295) of ": no larger count to take
        kTooLong,   // "Copy ... of " and the extension fill a file name
    };
    // The name a taken copy tries next: "Copy of " becomes "Copy (2) of ",
    // "Copy (n) of " becomes "Copy (n+1) of " (n below 1 counts as 1, a
    // number past the largest count as the one below it), any other name
    // is "Copy of " and the listed file's name. A name past the 255 bytes
    // of a file name loses whole characters at the end of the part after
    // "Copy ... of ", before its extension, so it can still be written.
    // The next name always differs from the name: empty when there is none,
    // and why says which.
    static QString NextCopyName(const QString& name, const QString& listed_name,
                                NoNextCopyName* why = nullptr);

    // The text with \ / : ; , * ? " < > |, control characters (C0, DEL, C1)
    // and a whole "." or ".." turned into "-".
    static QString FileNameSafeText(const QString& text);
    // Just before a private-data request (type 8) is sent: each change
    // record is merged into the document's newest private data, so the
    // request carries complete objects. Vanished documents leave the request
    // (their ids and records). True when any object is left to send.
    bool ApplyPrivateDataChanges(Action& action);

    // --- downloading document content ---
    using FollowUps = std::vector<std::unique_ptr<Action>>;
    // The Download command over the selection: the documents that need
    // their content downloaded, without a question. True when a download
    // was queued.
    bool DownloadCommand();
    // Download All: every document of the Download filter, after the
    // question naming how many will be downloaded.
    bool DownloadAll();
    // Keeps the ids whose content must still be downloaded (vanished ones
    // leave every filter), asks when ask is set, and starts a stored walk
    // over them that downloads one document after another. transfer and
    // force_busy travel with every download of the walk; the follow-ups move
    // to the walk's download (the caller's list is emptied) only when one
    // was queued, and arrive with the last download. True when a download
    // was queued (the pump message is posted).
    bool ConfirmDownloadContent(const std::vector<std::int64_t>& ids, bool ask, bool transfer,
                                bool force_busy, FollowUps& follow_ups);
    // Continues the stored walk: queues the download of the first document
    // that still needs one (passing over the head when skip_head), dropping
    // the documents passed over and forgetting the walk once it is empty.
    // An advance stores the walk at most once a second; its start and its
    // end always store it. The caller pumps. While the session is neither fully online nor fully
    // offline the walk stays as stored, to be resumed at the next session
    // start. follow_ups move into the queued download only when one was
    // queued. Iterator 0 answers false.
    bool DownloadNextDocument(std::int64_t iterator, std::int32_t total, bool transfer, bool force_busy,
                              FollowUps& follow_ups, bool skip_head);

    // --- view and edit ---
    // Opens the document in its application from a read-only work file of
    // the newest version (View) or, checked out first when needed, from a
    // writable one (Edit); with lets the user choose the application, and
    // skip_auto_work leaves the folder's other documents alone. True when
    // the command was handed on (to downloads or queued steps) or queued a
    // read mark or receipts; callers do not rely on it.
    bool ViewDocument(std::int64_t id, bool with, bool skip_auto_work);
    bool EditDocument(std::int64_t id, bool with, bool skip_auto_work);
    // The document command a double click on the selected row means: 23
    // Edit, 30 View or -1 none. With ask, a double-click choice of "ask"
    // asks; without, it answers -1.
    int GetDefaultCommand(bool ask);
    void OnDocumentDoubleClick();
    // The clicks on a row's notes, tasks and share-list icons.
    void DocumentClickNotes();
    void DocumentClickTasks();
    void DocumentClickSharelist();
    // Whether an icon click opens the document read-only, by the user's
    // double-click choice (asking when it says so); false ends the click.
    bool DecideIconClickReadOnly(std::int64_t id, bool& read_only);
    // The extensions the unsafe-file prompt never offers to trust (compared
    // without case).
    static bool IsNeverTrustedExtension(const QString& extension);

    // --- properties, notes, tasks, audit, moves ---
    // The first selected row's document, 0 none.
    std::int64_t FirstSelectedDocument() const;
    // The Audit command on the document: the audit dialog, nothing queued.
    void ShowAudit(std::int64_t id);
    // Properties of the first selected document (proposed_name null), or the
    // list's rename in place (the typed name). True when it queued actions.
    bool EditBasicProperties(const QString* proposed_name);
    // Properties (mode 0), Tasks (1) and Notes (2) of one document under the
    // edit-lock cycle: a document not locked here is locked first and the
    // step after the lock shows the dialog. keep_lock null (the commands)
    // keeps the lock after the change; the step passes its flag. Properties
    // of a document whose metadata does not read (another user's damage)
    // change nothing: the user is told why, as after Cancel. True when it
    // queued actions. Fatal: OK from a read-only dialog.
    bool EditDocumentProperties(std::int64_t id, int mode, const QString* proposed_name, bool read_only,
                                bool* keep_lock);
    // Mode 0, 1, 2 and the step types 41, 46, 45; any other value is fatal.
    static int ConvertPropertiesModeToActionType(int mode);
    static int ConvertActionTypeToPropertiesMode(int action_type);
    // The dialogs' access level from a permission word another user set: all
    // of 4095 Manager (2), all of 499 Author (1), anything else Reader (0).
    static int PropertiesAccessLevel(std::uint32_t permissions);
    // Move: the folder selected in the focused filter tree, or the selected rows.
    bool MoveDocumentsCommand();
    // Every document of the folder at old_path and below it, with new_path
    // (empty: old_path) proposed as the destination. Fatal: an empty old path.
    bool MoveFolderToFolder(const QStringList& new_path, const QStringList& old_path);
    // Moves the documents into the destination (source given: a folder move,
    // each document keeping its place below the source folder). The command
    // passes no keep-lock flags; the step after the lock passes one per id
    // (another count is fatal). True when it queued actions. A document whose
    // header or metadata does not read is left out with a log line and gives
    // back the lock the move took. A move ended by a name-and-folder conflict
    // leaves the documents it locked locked.
    bool MoveDocuments(const std::vector<std::int64_t>& ids, const std::vector<bool>* keep_lock_flags,
                       const QStringList& destination, const QStringList* source);
    // Shows the folder of the first selected document, its row selected.
    bool JumpToFolder();
    // Makes the folder's filter current (its tree item made when missing)
    // and selects the listed documents' rows, the first one focused and
    // scrolled into view.
    void SelectDocumentsInFolder(const QStringList& folder, const std::vector<std::int64_t>& ids);

    // --- default folders, versions and share lists ---
    // The folders proposed for a new document made from the file, by the
    // user's option: none, the file's own directory (nothing for a file in
    // the user's temporary folder), or the folder selected in the filter
    // tree while a folder filter is current.
    void GetDefaultPathFolders(const QString& file_path, QStringList& folders);
    // The Versions command (keep_lock null) and its step after the lock
    // (keep_lock: the step's flag). Documents not yet locked here are locked
    // first and the step shows the dialog; the changes are queued keeping
    // or releasing the lock. True when something was queued.
    bool EditDocumentVersions(std::int64_t id, bool read_only, bool* keep_lock);
    // The Sharing command: a folder of the focused filter tree (its
    // sub-folders too when the user says so) or the selected rows.
    void EditDocumentShareListCommand();
    // The share list of the documents, edit_mode as the share-list dialog
    // takes it (0 to 3; above is fatal). keep_lock_flags null from the
    // command; from the step after the lock, one flag per id: the document
    // was locked here before the edit. True when something was queued.
    bool EditDocumentShareList(const std::vector<std::int64_t>& ids, std::uint32_t edit_mode, bool read_only,
                               const std::vector<bool>* keep_lock_flags);

    // --- export and archive ---
    // The three workers answer true exactly when they queued requests (a
    // download with its follow-up, or read marks and receipts); written,
    // when given, is false from the start and true once the files are
    // written. no_prompt (the versions dialog) ends the call where a
    // download would be needed online and leaves read marks and receipts.
    //
    // Export on the selected rows: one document without a target goes to
    // the save dialog, several (or a target) into a folder.
    bool ExportCommandIDs(const QString& target_folder, bool* written);
    // Export on the folder selected in the filter tree (a folder filter
    // current), its sub-folders too when the user says so.
    bool ExportCommand(const QString& target_folder, bool* written);
    // Archive on the selected folder (with the sub-folder question) or rows.
    bool ArchiveCommand();
    // One version (0: the last complete one) to a file the user names.
    // parent null: the session's dialog parent.
    bool ExportDocument(std::int64_t id, std::int32_t version, QWidget* parent, bool no_prompt,
                        bool* written);
    // The newest local versions into one folder: target_folder (empty: the
    // user chooses one), with the documents' folders below it when
    // folder_path is given (from its last name on) and in e-mail mode (whole).
    // Fatal: e-mail mode without a target or with a folder path, and a
    // folder path with no names.
    bool ExportDocuments(const std::vector<std::int64_t>& ids, const QStringList* folder_path,
                         const QString& target_folder, bool* written, ExportMode mode);
    // The versions (0: the newest local one of each; another only for one
    // document, else fatal) written to a fresh temporary folder for the
    // archive wizard; the folder is wiped unless the wizard was closed from
    // outside.
    bool ArchiveDocuments(const std::vector<std::int64_t>& ids, std::int32_t version, QWidget* parent,
                          bool no_prompt);

    // --- the inter-office package ---
    // Writes the package of the documents for another office into the
    // folder (reserved for it): one file per complete version (with its
    // metadata trailer) and "documents.dat". Scope 0 the selected rows, 1
    // the folder selected in the filter tree (its sub-folders too when the
    // user says so), 2 every document of All Documents; another is fatal.
    // done is set only when every file was written. True exactly when
    // downloads were queued instead (nothing to hand over then).
    bool DoInterOfficeCopySend(std::uint32_t scope, const QString& folder, bool& done);

    // --- the backup upload step ---
    // Takes the running job's next files until one can be stored: a file
    // whose document this user holds checked out here gets a new version, a
    // file without a document a new document; every other file is written
    // to the run report with its reason. The walk is stored after each
    // call; with no file left the run report is uploaded, which ends the run.
    void UploadNextFile(std::int64_t job);

    // --- local copies, deletion and restore ---
    // Remove Local Copy over the selection (the sub-folder question asked).
    bool RemoveLocalCopyCommand();
    // Discards the stored version contents of the documents that hold some
    // and have no working copy, after one question (none: nothing is
    // asked); a document whose transfer began while the question was up
    // keeps its contents. The server is not touched. Always false.
    bool RemoveLocalCopies(const std::vector<std::int64_t>& ids);
    // Delete over the selection: documents not yet marked for deletion are
    // marked, marked ones (every one with permanent) are deleted or
    // unshared, all under one new owner. True when something was queued.
    bool DeleteCommand(bool permanent);
    // Deletes for everyone the documents the user may delete and takes him
    // off the share lists of the others, each after its question (Yes to
    // All holds for one kind only). Nothing is queued when an unshare-only
    // document is locked by another user or the user cancels. owner_id 0
    // takes a new owner and pumps. True when something was queued.
    bool DeleteDocuments(const std::vector<std::int64_t>& ids, std::uint32_t owner_id);
    // Marks the documents for deletion (hidden) or restores them, as a
    // change of the user's own private data in id order. Documents checked
    // out here are never marked; the read-only copies of the accepted ones
    // are wiped, a checked-out work file is kept. Fully online only.
    // owner_id 0 takes a new owner and pumps. True when a request was queued.
    bool SetHiddenStatus(bool hidden, const std::vector<std::int64_t>& ids, std::uint32_t owner_id);
    // Restore over the selected rows.
    bool RestoreDeletedDocument();
    // Deletes or unshares every document of the Deleted filter that can go
    // now; says so when none can.
    bool EmptyDeletedFilter();

    // --- filters and the document list ---
    // What a document's row and its filters are fetched with.
    static constexpr std::uint32_t kFilterFetchMask =
        vellumcrest_object_info::kVersionSummary | vellumcrest_object_info::kHeaderObject |
        vellumcrest_object_info::kLock | vellumcrest_object_info::kCreation |
        vellumcrest_object_info::kLastModification | vellumcrest_object_info::kShareListChange |
        vellumcrest_object_info::kPrivateData;
    static constexpr std::uint32_t kRowFetchMask =
        kFilterFetchMask | vellumcrest_object_info::kCurrentUserPermissions;

    // The tests of a fixed filter; ids below 100 and above 112 give the
    // defaults (every document matches). 100, 101 and 112 are fatal.
    static DocFilterParams GetFilterParams(std::uint32_t filter);
    // Whether the document (header, private data, version summary, lock and
    // share-list change information fetched) passes the tests.
    bool DocumentMatchesFilter(const vellumcrest_object_info& info, const DocFilterParams& params,
                               bool check_backups) const;
    // Adds the document to the fixed filter when it matches; answers whether it did.
    bool ApplyFilterToDocument(std::uint32_t filter, const vellumcrest_object_info& info);
    // Re-evaluates the document's folder and filters 102 to 111 (Recent is
    // the callers'). A document read while Unread is shown stays there.
    void UpdateDocumentFilters(const vellumcrest_object_info& info);
    // Drops from Unread the documents that are read by now.
    void PruneUnreadFilter();
    // One candidate of the Recent selection: a document and its change stamp.
    struct RecentCandidate
    {
        std::int64_t id = 0;
        std::int64_t stamp = 0;
    };
    // Refills Recent with the newest N of the candidates (newest first,
    // equal stamps in arrival order) and moves the Recent threshold.
    void SelectRecentDocuments(const std::vector<RecentCandidate>& candidates);
    std::int64_t GetRecentThreshold() const { return list_change_stamp_; }
    // Makes the filter current and refills the list (ids other than 101 to
    // 111 and 1100 upwards are ignored).
    void SetFilter(std::uint32_t filter, bool refresh, std::uint32_t previous);
    // The first fill after login: from the cache when all three are given
    // and the login's first stamp is not 0, else from every document.
    void DoInitialFilterAndDisplaySequence(const CDocState::CachedFilters* filters,
                                           const CDocState::CachedEnableWords* words,
                                           const vc::shell::LoginSummary* login);
    // Re-evaluates the documents' filters and rewrites their rows.
    void DisplayDocument(const std::vector<std::int64_t>& ids, bool ensure_visible = false,
                         const double* upload_progress = nullptr);
    void DisplayDocument(std::int64_t id, bool ensure_visible = false,
                         const double* upload_progress = nullptr);
    // The access level a permission word grants: all of 4095 "Manager",
    // all of 499 "Author", anything else "Reader".
    static QString AccessLevelText(std::uint32_t permissions);
    // Writes the document's row.
    void DisplayDocumentRow(const vellumcrest_object_info& info, const double* upload_progress);
    // Rewrites the row of a document the list shows (a transfer moved on).
    void RefreshDocumentRow(std::int64_t id);
    // Rewrites the whole list from the current filter.
    void UpdateDocumentRows();
    // Runs a search into filter 103.
    void SearchClick(const vc::documents::DocSearchCriteria& criteria);
    // The documents this user holds checked out on this machine.
    void GetLocallyLockedDocumentIDs(std::vector<std::int64_t>& ids);
    // The distinct status texts met so far, in the order first met.
    const QStringList& GetStatusTexts() const override { return status_texts_; }

    // --- share lists ---
    // The engine's union of the share lists of the documents directly in the
    // folder (none for a folder that does not exist).
    bool SetShareListFromUsers(vellumcrest_object_share_list& share_list, const QStringList& folder_names);

    // --- command enabling ---
    using Ids = std::vector<std::int64_t>;
    // Whether the document command (15 to 61) may run now for the current
    // selection, by the session, the office policy and the selected
    // documents' enable words. Fatal for a code outside 15..61.
    bool IsCommandEnabled(int code);
    // False for no ids. all: every document's word has the code's bit; else
    // at least one. Fatal for an id without a word (the list shows only
    // documents whose word was computed).
    bool IsCommandEnabledForSelection(const Ids& ids, int code, bool all) const;
    bool IsCommandEnabledForDocument(std::int64_t id, int code) const;
    // Computes the word of the document the information describes (lock
    // information, version summary and private data present; the header
    // for the text-document test) and stores it under the document's id.
    void ComputeCommandEnableWord(const vellumcrest_object_info& info);
    // Reduces the word to what an offline session allows, from the
    // document's lock information and version summary. Fatal unless the
    // session is offline and the engine ready and offline.
    void ConvertOnlineToOfflineEnabledStatus(const vellumcrest_object_info& info, std::uint64_t& word);
    // The same for the words of the documents (words[i] of ids[i]) without
    // their information: their locks and version summaries are read in one
    // call; a word that would keep Edit is judged from the document's
    // checked information instead. A document that vanished (or is not
    // authentic, for such a word) leaves every filter and keeps its word.
    void ConvertOnlineToOfflineEnabledStatus(const std::vector<std::int64_t>& ids,
                                             std::vector<std::uint64_t>& words);
    // Not shutting down and the window online; strict: the engine's session
    // ready and online too.
    bool CanStartTransaction(bool strict) const;
    // Whether the documents area is the window's active area.
    void SetActive(bool active) { active_ = active; }
    bool IsActive() const { return active_; }
    // The filter tree has the keyboard focus (when check_focus) and its
    // selected item is a documents folder.
    bool IsDocumentTreeSelection(bool check_focus) const;

    // --- per-document predicates (lock information and version summary present) ---
    // Those with wanted answer whether the condition's truth equals wanted.
    bool CanEdit(const vellumcrest_object_info& info, bool wanted) const;
    bool CanCheckIn(const vellumcrest_object_info& info, bool wanted) const;
    bool CanDownload(const vellumcrest_object_info& info, bool wanted) const;
    bool CanRemoveLocalCopy(const vellumcrest_object_info& info, bool wanted) const;
    bool CanCheckOut(const vellumcrest_object_info& info) const;
    // Also needs the private data.
    bool CanDelete(const vellumcrest_object_info& info);
    bool CanMove(const vellumcrest_object_info& info) const;
    // Also needs the header.
    bool IsTextDocument(const vellumcrest_object_info& info) const;

    // --- selection filters: out receives the ids of in whose test equals wanted ---
    // (first_only: the first of them). Vanished documents leave every filter
    // and are skipped.
    void SelectCheckInDocuments(const Ids& in, Ids& out, bool wanted, bool first_only);
    void SelectCompleteDocuments(const Ids& in, Ids& out, bool wanted, bool first_only);
    void SelectDownloadDocuments(const Ids& in, Ids& out, bool wanted, bool first_only);
    void SelectRemoveLocalCopyDocuments(const Ids& in, Ids& out, bool wanted, bool first_only);

    // --- documents ---
    // The engine's information with the flag mask; the wait cursor shows
    // unless quiet. The metadata is linked to the header when both came. A
    // document that no longer exists leaves every filter: false.
    bool FetchObjectInfo(vellumcrest_object_info& info, bool quiet, std::int64_t id, std::uint32_t mask);
    // The lock and version summaries of the documents, one an id in order,
    // in one call to the engine and unverified (vellumcrest_object_summary):
    // only to narrow what is offered. All read as vanished (stored false)
    // when the engine cannot answer; the caller removes a vanished one
    // from the filters where it would have fetched it.
    std::vector<vellumcrest_object_summary> FetchUnverifiedSummaries(const std::vector<std::int64_t>& ids);
    // The private data's hidden flag; info may be null or lack the private
    // data (it is fetched then). A vanished document counts as hidden.
    bool GetPrivateDataHiddenFlag(const vellumcrest_object_info* info, std::int64_t id);
    // Whether the document belongs in the ordinary filters: not in the
    // user's backups folder and not hidden. info must hold the header.
    bool IsListedDocument(const vellumcrest_object_info& info, std::int64_t id);
    // The documents of the truly-unread filter.
    std::int32_t GetNumDocumentsInFilter() const;
    // "1 document", "%d documents" or "%d selected" for the list.
    QString GetStatusText() const;
    // Sets the window's status text while the list is active.
    void UpdateStatusText() const;
    // "<user>'s backups".
    QString GetBackupsFolderName() const;
    // Whether the session holds a checked-out work record for the document;
    // work_file (when given) receives its expanded path. Fatal without a
    // session state.
    bool IsOpenForEditing(std::int64_t id) const;
    bool IsOpenForEditing(std::int64_t id, std::string& work_file) const;

    // --- property pages ---
    // Whether the session holds any work record for the document; false
    // without a session state.
    bool HasWork(std::int64_t object_id) const override;
    Prompter& GetPrompter() override { return ports_.prompter; }
    const Clock& GetClock() const override { return ports_.clock; }
    vc::shell::EnginePort& GetEngine() override { return ports_.engine; }

    // --- the versions dialog ---
    bool WriteVersionFile(std::int64_t object_id, std::uint32_t version, const QString& path, bool& aborted,
                          bool& needs_download, QWidget* parent) override;
    bool CanOpenVersionFile(const QString& path, const QString& reason, bool& cancelled,
                            QWidget* parent) override;
    bool ShowVersionDifferences(const QString& older, const QString& newer, const QString& output) override;
    bool ExportVersion(std::int64_t object_id, std::uint32_t version, QWidget* parent) override;
    bool ArchiveVersion(std::int64_t object_id, std::uint32_t version, QWidget* parent) override;
    bool IsDocumentOpenForEditing(std::int64_t object_id) const override;
    double DocumentUploadProgress(std::int64_t object_id) const override;
    QString CreateVersionTempFileName(const QString& file_name) override;
    void WarnAboutClearCopies(QWidget* parent) override;
    bool DeleteVersionFilesSecurely(const QStringList& files) override;
    bool IsTrustedVersionType(const QString& name) const override;
    bool LaunchVersionFile(const QString& path, bool open_with, QWidget* owner) override;
    // --- copies within the office and from another office ---
    // Copy...: the documents of the folder selected in the filter tree (its
    // sub-folders too when the user says so) or the selected rows.
    bool CopyDocumentsCommand();
    // Online only: the newest complete version of each idle document is
    // written in clear to target_folder (empty: a new temporary folder) and
    // that folder imported as new documents. Also the step that runs again
    // once the downloads it queued are done. True when downloads were queued
    // or the import started.
    bool CopyDocuments(const std::vector<std::int64_t>& ids, const QStringList* folder_path,
                       const QString& target_folder);
    // A package another office's client left in this folder of the copy
    // folder: its share lists cleaned to this office's users, the wizard for
    // the target folder and share list, then a copy job. True when the job's
    // first step was queued.
    bool ReceiveInterOfficeCopy(const QString& package_folder);
    // Queues the job's next step (with resume: the step a session end
    // interrupted again, when the package shows it may not have completed)
    // and stores the job's new position. True when a step was queued.
    bool CopyNextFile(std::int64_t job_id, bool resume);

    // --- e-mail ---
    // E-mail...: the documents of the folder selected in the filter tree
    // (its sub-folders too when the user says so) or the selected rows.
    bool EmailDocumentsCommand();
    // Clear copies of the documents' newest complete versions, written to a
    // new temporary folder, attached to a new message in the desktop's mail
    // program and securely deleted once the user says the message is sent
    // or discarded. Also the step that runs again once the downloads it
    // queued are done. True exactly when downloads were queued.
    bool EmailDocuments(const std::vector<std::int64_t>& ids);
    // Send Email Notification...: the notification wizard with the users
    // who share the selected documents (the flag set on those who share
    // every one of them).
    bool SendEmailNotification();

private:
    // One request with the gathered read marks, when there are any.
    bool QueueReadMarks(vc::documents::private_data::ReadMarkGatherer&& gathered, std::uint32_t owner_id);
    // The transfers' continuations: a download walk after one of its
    // downloads ended (aborted: its head is passed over), and a backup run
    // after one of its uploads.
    bool ContinueDownloadWalk(Action& action, bool aborted);
    void ContinueBackupUpload(std::int64_t job_id, const std::string& source_file);
    // A backup run's upload whose file was cut or grown while it was read
    // can never finish its version: the file is reported failed in the run,
    // the version rolled back and the run goes on.
    void EndChangedBackupUpload(std::int64_t document, std::int64_t job_id, const std::string& source_file);
    // Whether the main window still runs a session (online or offline).
    bool IsSessionUp() const;
    // The filter tree's folder of the path as it stands now, or null.
    const FolderTreeNode* FindFolderNode(const QStringList& path) const;
    // The wizard run shared by every creation; false when it ended without
    // settings (locked out, no snapshots, cancelled, the session gone).
    bool RunCreateWizard(CreateWizRun& run);
    // After a creation gave up: the key signatures it queued still go out.
    void EndCreateAfterBox(const CreateWizRun& run);
    bool IsCreateSessionUsable() const;
    // The first of the name and its numbered forms "(n)" that is neither a
    // document in the folders nor an entry at its working path, with that
    // path (made with its folders). False when the engine cannot tell or no
    // working path can be made (logged for the operation).
    bool FindUniqueCreateName(const QString& base_name, const QStringList& folders, QString& name,
                              QString& path, const char* operation);
    // The copies of a temporary folder moved to their working paths and
    // imported as work files (run: the wizard's settings and owner).
    bool ImportTemporaryCopies(const QString& directory, CreateWizRun& run);
    // The batch stored in the state under a new id; 0, with a box and a log
    // line naming the operation and nothing stored, when its path list is
    // too large for the stored state to read back.
    std::int64_t StoreImportBatch(std::unique_ptr<VellumcrestFileIterator> iterator,
                                  std::unique_ptr<DocumentCreateSettings> settings, const char* operation);
    // Names the files the iterator left out, then stores the batch with the
    // wizard's settings and takes its first file (key signatures queued under
    // owner). An iterator without files shows nothing_to_import_box when
    // given. True when the first create request was queued.
    bool StartImportBatch(std::unique_ptr<VellumcrestFileIterator> iterator, CreateWizRun& run,
                          std::uint32_t owner, const char* nothing_to_import_box, const char* operation);
    // Whether a document of the settings' name and folders exists already,
    // or a work or upload entry of another document names the path.
    bool IsNameOfExistingDocument(const DocumentCreateSettings& settings, const QString& path);
    // Whether a work entry or an upload entry names the path: a file there
    // is a document's work or upload source and never to be wiped for a
    // new one.
    bool IsWorkOrUploadPath(const QString& path) const;
    // What becomes of a viewing copy the user changed when it is let go.
    enum class ChangedViewingCopy {
        // Asked about with Yes, No and Cancel; Cancel, or stopping the
        // change check, calls the command off.
        AskOrCancel,
        // Asked about with Yes and No: what let it go is done already.
        Ask,
        // Kept without a question (the user did not ask for the change
        // that lets it go); stopping the change check keeps every copy.
        Keep,
    };
    // The viewing copies (work files of documents not checked out, their
    // entries still in the state) that a command or an event lets go: their
    // entries are forgotten and the files to wipe are returned in wipe. A
    // copy that no longer matches what the program wrote (writable, or
    // read-only again after an editor saved it) is asked about first
    // ("changed on disk", naming the file) or kept, as changed_copy says:
    // Yes wipes it, No or Keep leaves it where it is as a file of the user's
    // own, named in kept when given. Copies as the program wrote them are
    // wiped as before. False, with nothing forgotten and wipe empty, when
    // the user cancelled or the session ended under the check or a question.
    bool ReleaseViewingCopies(const std::vector<std::int64_t>& ids, const QStringList& paths,
                              ChangedViewingCopy changed_copy, QStringList& wipe,
                              QStringList* kept = nullptr);
    // The files below the work folder (ending in "/") that belong to no
    // document; a viewing copy the user made writable stops being its
    // document's.
    QStringList FindNewWorkFiles(const QString& work_folder);
    // A file straight in the work folder moves into the user's documents
    // folder below it, never over a file there; false after the log line
    // and the box.
    bool MoveIntoUsersDocuments(QString& path, const QString& work_folder);
    // The main window online with the engine online, or offline with it offline.
    bool IsDetectImportUsable() const;
    bool IsOnlineNow() const;
    PromptAnswer Ask(const QString& text, PromptIcon icon, PromptButtons buttons);
    DocumentPaneView& View() const;
    // The live filter tree, or null.
    vc::shell::CHostTreeView* FilterTree() const;
    // Whether the session is online, not shutting down, and the engine's
    // session ready and online.
    bool IsOnlineStrict() const;
    // The session offline and the engine's session ready and offline.
    bool IsOfflineStrict() const;
    // The view's selected documents' words combined, worked out again only
    // when the selected documents or a word changed. Fatal for a selected
    // document without a word.
    const SelectionWords& CombinedSelectionWords(const DocumentPaneView& view) const;
    // The words' map entry, or null.
    const std::uint64_t* FindEnableWord(std::int64_t id) const;
    // Whether this user can check the document out now.
    enum class CheckOutState {
        // The engine could not answer (its session is not ready).
        Unanswered,
        // Gone from the engine (it left every filter).
        Vanished,
        NotPermitted,
        LockedElsewhere,
        LockedHere,
        Free,
    };
    CheckOutState GetCheckOutState(std::int64_t id);
    // Queues the lock for the documents by their states (one per id, judged
    // just before): any one refused refuses them all with its message.
    bool QueueCheckOut(const std::vector<std::int64_t>& ids, const std::vector<CheckOutState>& states,
                       std::uint32_t owner_id);
    // A viewing copy of a document whose lock was granted, to become its work file.
    struct ViewingCopy
    {
        std::int64_t id = 0;
        bool outdated = false;
        QString working_name;
    };
    // Makes the copies work files (or wipes them) after the change check;
    // false when the session ended under a question.
    bool TakeOverViewingCopies(const std::vector<ViewingCopy>& copies);
    // The copy becomes the checked-out work file where it is.
    void MakeWorkFileWritable(std::int64_t id, const std::string& path);
    // The copy is wiped and its record forgotten.
    void DropViewingCopy(std::int64_t id, const std::string& path);
    // A changed document on its way to a new version.
    struct CheckInUpload;
    // The work files of the candidates that can be read now, asking about
    // files another application holds; false when the user cancelled.
    bool CollectCheckInWorkFiles(std::vector<std::int64_t>& candidates, std::vector<std::int64_t>& to_check,
                                 std::vector<std::int64_t>& to_unlock);
    // The work file changed while the document's new version uploaded, so
    // that version can never be completed: the user may drop it (the
    // document keeps its lock) and check the file in as it is now once the
    // roll-back is done. True when the roll-back was queued.
    bool OfferToDropUnfinishedVersion(std::int64_t id);
    // A roll-back that dropped the unfinished version of a checked-out
    // document at a check-in: the work file is the user's and stays; the
    // check-in goes on with it. False when the request was no such roll-back.
    bool CheckInAfterDroppedVersion(const Action& rollback);
    // Opens and measures every changed work file before anything is wiped
    // or queued; false (after the message) when one cannot be opened.
    bool OpenCheckInUploads(const std::vector<std::int64_t>& changed, const std::vector<bool>& delta,
                            std::vector<CheckInUpload>& uploads);
    // The create-version and upload requests of one changed document.
    bool QueueCheckInUpload(CheckInUpload& upload, std::size_t position, std::size_t count,
                            const CheckInChoices& choices, vc::documents::CommandOwner& owner);
    // A roll-back replaced the document's newest version.
    void RollBackWorkFile(std::int64_t id);
    // The edit-lock cycle: the lock of the documents not locked here (lock
    // only: no work file follows) and the command's continuation under one
    // fresh owner, then the pump message. False when the queue refused.
    bool QueueEditLock(const std::vector<std::int64_t>& lock_ids, std::unique_ptr<Action> continuation,
                       const QString& start_text, const QString& completion_text);
    // The edit-lock cycle of one document, continued by a step of the
    // command's type (properties_text as the step carries it).
    bool QueueDocumentEditLock(std::int64_t id, std::int32_t step_type, const QString& properties_text);
    // The unlock of one document the edit locked, left for the caller's
    // pump message. False when the queue refused.
    bool EnqueueDocumentUnlock(std::uint32_t owner, std::int64_t id);
    // A question that goes on only with Yes and while the session is still up.
    bool AskYesWhileSessionUp(const char* text);
    // Offline, an edit goes on read-only once the user agreed to the
    // question (asked when not read-only already). False when the session
    // is not offline either, or the user declined.
    bool AgreeToReadOnlyOffline(const char* question, bool& read_only);
    // Whether a document edited under a lock stays locked after the change:
    // it was locked here before, it is checked out for editing, or (for
    // share lists and moves) it has an upload record.
    bool KeepsLockAfterEdit(std::int64_t id, bool locked_before, bool upload_counts) const;
    // One run of EditDocumentShareList.
    class ShareListEdit;
    friend class ShareListEdit;
    // The document leaves every filter and the list; while a RowRemovalScope
    // lives, its row waits to leave with the others of the walk.
    void RemoveFromAllFilters(std::int64_t object_id);
    // A walk over many documents whose rows leave the list together.
    class RowRemovalScope;
    // One run of WorkWithDocuments.
    class WorkWithBatch;
    friend class WorkWithBatch;
    // One run of ExportDocuments, and one of ArchiveDocuments.
    class ExportRun;
    friend class ExportRun;
    class ArchiveRun;
    friend class ArchiveRun;
    // One run of DoInterOfficeCopySend.
    class CopyPackageRun;
    friend class CopyPackageRun;
    // Export's and Archive's questions before the versions are copied out;
    // vanished documents and those without a version to copy leave ids.
    // Download comes with the size of the versions still to download.
    QuestionOutcome AskAboutCopies(std::vector<std::int64_t>& ids, const CopyQuestions& questions,
                                   std::uint64_t& download_size);
    // The documents of the folder selected in the filter tree, those of its
    // sub-folders too when the user answers Yes to the question (asked only
    // when it has sub-folders). False when cancelled, the session ended
    // under the question, or the folder is gone.
    bool CollectSelectedFolderDocuments(const char* sub_folder_question, std::vector<std::int64_t>& ids,
                                        QStringList& folder_path);
    // One run of ViewDocument or EditDocument.
    class ViewEditRun;
    friend class ViewEditRun;
    // View's and Compare Changes' questions about the document's versions;
    // Download when it is online and newer versions are still to download.
    QuestionOutcome AskAboutVersions(const vellumcrest_object_info& info, const VersionQuestions& questions);
    // The user's comparison program; without one the user is asked to
    // choose one among those found on the PATH, and the choice is kept.
    // Empty when he chose none (nothing is stored then).
    QString CompareProgramOrAsk();
    // One run of CompareChanges.
    class CompareRun;
    friend class CompareRun;
    // Whether the document lies in the user's backups folder.
    bool IsInBackupsFolder(const vellumcrest_object_info& info) const;
    bool IsDocumentUnread(const vellumcrest_object_info& info) const;
    // What the filter tests ask of one document, found once.
    struct DocumentFacts
    {
        bool hidden = false;
        bool in_backups = false;
        bool tasks_incomplete = false;
        bool locked_by_me = false;
        bool flagged = false;
        bool unread = false;
        bool needs_download = false;
        bool transferring = false;
    };
    DocumentFacts FactsOf(const vellumcrest_object_info& info, bool check_backups) const;
    static bool MatchesFacts(const DocumentFacts& facts, const DocFilterParams& params);
    // Not hidden and not in the backups folder: Recent, All and the rest may list it.
    bool IsRecentEligible(const vellumcrest_object_info& info) const;
    void EnterRecent(const vellumcrest_object_info& info);
    // The tree's decorations and the indicator after the memberships changed.
    void AfterFilterChanges();
    void FillFromCache(const CDocState::CachedFilters& filters, const CDocState::CachedEnableWords& words,
                       const vc::shell::LoginSummary& login, int& changed, int& deleted);
    void FillFromScratch(int& changed, int& deleted);
    // The state and the work files the last session end stored.
    bool LoadStateWithWorkFiles(std::unique_ptr<vellumcrest_serialized_object>& loaded);
    // After the restored state could not be stored: the restored read-only
    // copies go, but for those the user changed, which stay where they are
    // as files of the user's own and are returned.
    QStringList WipeRestoredCopies(const CDocState& state);
    // The parts of the restoration.
    bool RestoreReadOnlyCopies(std::vector<std::int64_t>& changed_ids);
    bool RestoreCheckedOutCopies(std::vector<std::int64_t>& changed_ids);
    bool RestoreTransfers(std::vector<std::int64_t>& changed_ids);
    bool RestoreDownloads(std::vector<std::int64_t>& changed_ids);
    // The parts of the session end.
    void BuildCaches();
    void DropVanishedEntries();

    // A download may start now: the session fully online and not ending.
    bool CanStartDownloads() const;
    // The document's content must still come and nothing fetches it yet
    // (version summary present); false whenever downloads cannot start.
    bool NeedsDownload(const vellumcrest_object_info& info) const;
    // Queues the download of the walk's head document (info: its header).
    bool QueueWalkDownload(std::int64_t id, const vellumcrest_object_info& info, std::int64_t iterator,
                           std::int32_t total, std::size_t left, bool transfer, bool force_busy,
                           FollowUps& follow_ups);
    // Stores the walks after an advance when their last store is a second
    // old or more (see download_walk.cpp).
    void StoreWalkAdvance();
    static constexpr std::uint32_t kWalkStoreIntervalMs = 1000;

    // One call of CopyNextFile.
    class CopyJobRun;
    friend class CopyJobRun;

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
    // The Recent threshold: the change stamp of the oldest document Recent keeps.
    std::int64_t list_change_stamp_ = 0;
    // While a RowRemovalScope lives: where RemoveFromAllFilters leaves the
    // rows of the documents that go, to be removed together.
    vc::shell::RowRemovalBatch* row_removals_ = nullptr;
    EnableWordMap enable_words_{17, 10};
    mutable SelectionWordsCache selection_words_;
    const CDocState::CachedFilters* initial_filter_cache_ = nullptr;
    // The checksum lists the queued check-in uploads rebuild, by document,
    // until the created version's pending upload takes its own.
    std::map<std::int64_t, std::shared_ptr<vc::documents::SharedChecksumList>> check_in_checksums_;
    // Null: the real file system.
    vc::platform::FileSystem* check_in_reads_ = nullptr;
    // The clock's tick when a walk was last stored by starting or advancing.
    std::uint32_t walk_stored_tick_ = 0;
};
