#pragma once
// The dialogs of the document views that the documents controller opens,
// one entry each, with their arguments and results. The program answers
// with the real dialogs (QtDocumentDialogs, over the prompts of
// DocumentPromptDialogs); tests script the port.
//
// Every entry answers -2 when the session ended under its dialog; the
// caller then abandons its operation and reads nothing of the results.
#include "ui/documents/pane/doc_search_criteria.h"
#include "ui/documents/ports/archive_request.h"
#include "ui/documents/ports/document_edit_dialog_params.h"
#include "ui/documents/prompts/check_in_choices.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

class CCentralInterface;
class DocumentCommandQuery;
class FolderTreeNode;
class QWidget;
struct CreateWizInfo;
struct DocPropertiesContext;
struct ObjectAuditContext;

// What a run of the version reconstruction dialog writes: one element per
// file in each array (display_names may be null: the paths are shown).
struct ReconstructionRequest
{
    const std::vector<std::int64_t>& object_ids;
    const std::vector<std::uint32_t>& version_ids;
    const std::vector<std::string>& file_paths;
    const std::vector<std::string>* display_names;
    // The file also receives the version's metadata trailer.
    bool with_metadata;
    bool checksums_wanted;
    // Missing folders are made 0700.
    bool secure_folders;
    QWidget* parent;
};

// What it reports, filled unless the run was killed.
struct ReconstructionOutcome
{
    bool cancelled = false;
    // Every file was written.
    bool success = false;
    // Per file: its version must be downloaded before it can be written.
    std::vector<bool> needs_download;
    // Per file, with checksums wanted and success: its block checksum list.
    std::vector<std::vector<std::uint32_t>> checksums;
};

// What the document search runs with.
struct DocSearchRequest
{
    const vc::documents::DocSearchCriteria& criteria;
    std::string user_name;
    QWidget* parent;
};

// What it found, filled unless the run was killed.
struct DocSearchOutcome
{
    std::vector<std::int64_t> found_ids;
    // The search ran to its end (not stopped).
    bool completed = false;
    // Documents left unsearched because the search was stopped, and because
    // their content is not downloaded.
    std::uint64_t skipped_by_stop = 0;
    std::uint64_t skipped_not_downloaded = 0;
};

class DocumentDialogs
{
public:
    virtual ~DocumentDialogs() = default;

    // The version reconstruction dialog (CReconstructionDialog).
    virtual int RunReconstruction(const ReconstructionRequest& request, ReconstructionOutcome& outcome) = 0;
    // The question about an earlier viewing copy that changed on disk, or a
    // file of the document's name (CEditDocViewFileChangedDialog): Abort
    // Changes (1221), Abort Changes All (1507), Keep Changes (1220), Keep
    // Changes All (1508), Cancel (2, only when allowed) or -2.
    virtual int EditDocViewFileChanged(const QString& document_name, bool version_differs, bool allow_cancel,
                                       bool several, bool is_view_copy, QWidget* parent) = 0;
    // A command on documents whose content is not downloaded yet
    // (DownloadAndCommandPromptDialog): download and run the command (1),
    // Download Only (1302), Cancel (2) or -2. command_possible offers the
    // first; the user's automatic download (central's options) may answer 1
    // without showing. A port that does not show it answers Cancel.
    virtual int DownloadAndCommandPrompt(bool several, const QString& participle, const QString& verb,
                                         bool command_possible, CCentralInterface& central,
                                         std::uint64_t size, QWidget* parent);
    // Compare Changes without a comparison program (CompareProgramDialog),
    // offering the programs found: OK (1) with program set to the chosen
    // one, Cancel (2) or -2. A port that does not show it answers Cancel.
    virtual int ChooseCompareProgram(const QStringList& offered, QString& program, QWidget* parent);
    // The document search over the local documents (CDocSearchDialog).
    virtual int RunDocSearch(const DocSearchRequest& request, DocSearchOutcome& outcome) = 0;

    // The create wizard (CCreateWizDlg) over the record: kIdWizFinish when
    // the creation settings are complete, -2 when killed, anything else a
    // cancel. The program's services are used where the record names none.
    // A port that does not show it answers as a cancel (2).
    virtual int CreateWizard(CreateWizInfo& info);

    // Check In, when a work file is still open in its native application
    // (CheckInProblemDialog): Retry File (1), Skip File (1131), Cancel (2)
    // or -2. A port that does not show it answers as a cancel.
    virtual int CheckInProblem(const QString& work_file_path, QWidget* parent);
    // The check-in options (CheckInOptionsDialog), the box "only with Shift"
    // starting as shift_only: OK (1) fills choices, else Cancel (2) or -2
    // with choices untouched. A port that does not show it answers as a
    // cancel.
    virtual int CheckInOptions(bool several, bool shift_only, CheckInChoices& choices, QWidget* parent);
    // Mark All as Read (MarkAllReadDialog): All (1174), Current Folder
    // (1175), Cancel (2) or -2. A port that does not show it answers Cancel.
    virtual int MarkAllRead(QWidget* parent);
    // The flag prompt (DocumentFlagDialog) over the documents' common flag:
    // Set Flag (1200) with flag and note set to the choice, Clear Flag
    // (1241), Cancel (2) or -2. A port that does not show it answers Cancel.
    virtual int DocumentFlag(std::uint32_t& flag, QString& note, bool mixed, bool read_only, QWidget* parent);

    // Override Check Out, per document another user holds
    // (OverrideLockConfirmDialog): Yes (1), Yes to All (1132), No (1131),
    // Cancel (2) or -2. A port that does not show it answers as a cancel.
    virtual int OverrideLockConfirm(const QString& lock_holder, const QString& document_name, bool several,
                                    QWidget* parent);
    // Undo Check Out of a work file another application holds
    // (UndoCheckOutProblemDialog): Retry File (1), Skip File (1131), Cancel
    // (2) or -2. A port that does not show it answers as a cancel.
    virtual int UndoCheckOutProblem(const QString& work_file_path, QWidget* parent);
    // Undo Check Out of a changed work file (UndoCheckOutChangedFileDialog):
    // Yes (1), Yes to All (1132), No (1131), Cancel (2) or -2. A port that
    // does not show it answers as a cancel.
    virtual int UndoCheckOutChangedFile(const QString& work_file_path, bool several, QWidget* parent);
    // Undo Check Out of a document whose newest version is incomplete
    // (UndoCheckOutIncompleteVersionDialog): Yes (1), Yes to All (1132), No
    // (1150), No to All (1471), Cancel (2) or -2. A port that does not show
    // it answers as a cancel.
    virtual int UndoCheckOutIncompleteVersion(const QString& document_name, bool several, QWidget* parent);
    // View and Edit of a file type the user does not trust
    // (UntrustedFileDialog): Make Trusted (1331, only when offered), Open
    // With (1420), Export (1374), Cancel (2) or -2. A port that does not
    // show it answers Cancel.
    virtual int UntrustedFile(const QString& extension, bool can_make_trusted, QWidget* parent);
    // Edit, when a file with the document's name is in the way
    // (CEditDocFileExistsDialog): Abort File (1221), Keep File (1220), Cancel
    // (2) or -2. A port that does not show it answers Cancel.
    virtual int EditDocFileExists(const QString& document_name, QWidget* parent);
    // What a double click means this time (DoubleClickDialog): Edit (0),
    // View (1), anything else none. A port that does not show it answers 2.
    virtual int DoubleClick(CCentralInterface& central, DocumentCommandQuery& commands,
                            std::int64_t object_id, QWidget* parent);
    // The automatic work files of one View or Edit
    // (OptionAutoWorkChoiceDialog): 0, 1 or 3 with chosen_level set to the
    // level (0, 1 or 2), Cancel (2) or -2. A port that does not show it
    // answers Cancel.
    virtual int OptionAutoWorkChoice(CCentralInterface& central, int& chosen_level, QWidget* parent);

    // The versions of a document (CDocVersionsDlg): OK (1) with the changes
    // in the record, Cancel (2) or -2. A port that does not show it answers
    // as a cancel.
    virtual int DocVersions(DocVersionsDlgParams& params);
    // The share list of documents (CDocSecurityDlg): OK (1) with the list
    // edited in place (and key signatures made), Cancel (2) or -2. A port
    // that does not show it answers as a cancel.
    virtual int DocSecurity(DocSecurityDlgParams& params);
    // Sharing, when some of the documents' share lists cannot be changed
    // (SharingModePromptDialog): View (1127), Edit (1276), Cancel (2) or -2.
    // A port that does not show it answers Cancel.
    virtual int SharingModePrompt(int unchangeable_count, QWidget* parent);

    // The single-file open dialog (all files) that finds an upload's source
    // again: path in, the initial file name; out, the chosen file. 1 when a
    // file was chosen, 2 when none, -2 when killed.
    virtual int ChooseResumeFile(QString& path, const QString& title, QWidget* parent);
    // The multi-select open dialog of Import... (filter "*": all files):
    // 1 with paths set to the chosen files, 2 when none, -2 when killed.
    virtual int ChooseFiles(QStringList& paths, const QString& title, const QString& filter, QWidget* parent);
    // The folder dialog of Import Directory...: 1 with folder set (ending
    // in "/"), 2 when none, -2 when killed.
    virtual int ChooseFolder(QString& folder, const QString& title, QWidget* parent);

    // Delete, per document (DeleteConfirmDialog): Yes (1), Yes to All
    // (1132), No (1131), Cancel (2) or -2. lacks_manager_permission: the
    // user may not delete the document, only take himself off its share
    // list. A port that does not show it answers as a cancel.
    virtual int DeleteConfirm(const QString& document_name, bool several, bool lacks_manager_permission,
                              QWidget* parent);
    // Mark for deletion, per document (MarkHiddenDocConfirmDialog): Yes (1),
    // Yes to All (1132), No (1131), Cancel (2) or -2; Yes to All without
    // showing anything while the user's options say not to ask. A port that
    // does not show it answers as a cancel.
    virtual int MarkHiddenDocConfirm(const QString& document_name, bool several, CCentralInterface& central,
                                     QWidget* parent);
    // The save dialog of Export: path in, the initial file name; out, the
    // chosen file. extensions as the file chooser takes them ("*": all
    // files). 1 when a file was chosen, 2 when none, -2 when killed.
    virtual int SavePath(QString& path, const QString& title, const QStringList& extensions, QWidget* parent);
    // Export, when a target file exists (ExportOverwriteConfirmDialog): Yes
    // (1148), Yes to All (1132), No (1150), No to All (1471), Cancel (2) or
    // -2; the two "All" buttons only when several. A port that does not show
    // it answers Cancel.
    virtual int ExportOverwriteConfirm(const QString& path, bool several, QWidget* parent);
    // The archive wizard (CArchiveWizard) over the written files: -2 when
    // closed from outside, anything else when it ended otherwise. It never
    // deletes the files. A port that does not show it answers Cancel.
    virtual int ArchiveWizard(ArchiveRequest& request);
    // New files found in the work folder (CDetectNewFilesDialog), three
    // parallel lists: Import (1) with chosen set to the ticked rows' indexes
    // in row order, Ignore (1181, offered only when allowed), Cancel (2) or
    // -2. A port that does not show it answers Cancel.
    virtual int DetectNewFiles(const QStringList& paths, const QStringList& names, const QStringList& folders,
                               bool allow_ignore, std::vector<int>& chosen, QWidget* parent);

    // The property pages of one document over the context: basic
    // information (CDocBasicInfoDlg), tasks (CDocTasksDlg) and notes
    // (CDocNotesDlg). OK (1) with the header or metadata changed in place in
    // the context's snapshot, Cancel (2) or -2. A port that does not show
    // them answers Cancel.
    virtual int DocBasicInfo(DocPropertiesContext& context);
    virtual int DocTasks(DocPropertiesContext& context);
    virtual int DocNotes(DocPropertiesContext& context);
    // The audit and signatures of a document (CObjectAuditDlg), read only; a
    // context without security dialogs gets the port's. A port that does not
    // show it answers Cancel.
    virtual int ObjectAudit(ObjectAuditContext& context);
    // Move (MoveDocumentsDialog) over the folders (never changed): OK (1)
    // with path set to the chosen folder, Cancel (2) or -2. A port that does
    // not show it answers Cancel.
    virtual int MoveDocuments(QWidget* parent, const FolderTreeNode& folders, QStringList& path,
                              bool moving_folder);
};
