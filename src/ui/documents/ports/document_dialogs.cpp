/*
 * Supplies the answers of a dialog port that shows none of the document dialogs itself. Four
 * entries, for opening one file, opening several, choosing a folder and saving, run the shared
 * choosers and turn their result into kIdOk or kIdCancel. The others ignore their arguments and
 * answer kIdCancel, so result parameters keep what the caller put in them. None of these bodies
 * answers -2, the code for an ended session; an override that can lose its session has to return
 * it itself.
 */
#include "ui/documents/ports/document_dialogs.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/shell/file_chooser.h"
#include "ui/components/shell/folder_chooser.h"

// Success here is kIdWizFinish, not 1, so the caller must compare with that code; this answer
// counts as a cancel and the record stays as it was.
int DocumentDialogs::CreateWizard(CreateWizInfo& /*info*/)
{
    return kIdCancel;
}

int DocumentDialogs::MarkAllRead(QWidget* /*parent*/)
{
    return kIdCancel;
}

int DocumentDialogs::DocumentFlag(std::uint32_t& /*flag*/, QString& /*note*/, bool /*mixed*/,
                                  bool /*read_only*/, QWidget* /*parent*/)
{
    return kIdCancel;
}

int DocumentDialogs::CheckInProblem(const QString& /*work_file_path*/, QWidget* /*parent*/)
{
    return kIdCancel;
}

// The choices stay untouched, so the caller may read them only after OK.
int DocumentDialogs::CheckInOptions(bool /*several*/, bool /*shift_only*/, CheckInChoices& /*choices*/,
                                    QWidget* /*parent*/)
{
    return kIdCancel;
}

int DocumentDialogs::OverrideLockConfirm(const QString& /*lock_holder*/, const QString& /*document_name*/,
                                         bool /*several*/, QWidget* /*parent*/)
{
    return kIdCancel;
}

int DocumentDialogs::UndoCheckOutProblem(const QString& /*work_file_path*/, QWidget* /*parent*/)
{
    return kIdCancel;
}

int DocumentDialogs::UndoCheckOutChangedFile(const QString& /*work_file_path*/, bool /*several*/,
                                             QWidget* /*parent*/)
{
    return kIdCancel;
}

int DocumentDialogs::UndoCheckOutIncompleteVersion(const QString& /*document_name*/, bool /*several*/,
                                                   QWidget* /*parent*/)
{
    return kIdCancel;
}

int DocumentDialogs::UntrustedFile(const QString& /*extension*/, bool /*can_make_trusted*/,
                                   QWidget* /*parent*/)
{
    return kIdCancel;
}

int DocumentDialogs::EditDocFileExists(const QString& /*document_name*/, QWidget* /*parent*/)
{
    return kIdCancel;
}

// The codes differ from the other entries: 0 means Edit and 1 means View. Cancel is 2 and so means
// neither, whereas a default of 0 would start an edit.
int DocumentDialogs::DoubleClick(CCentralInterface& /*central*/, DocumentCommandQuery& /*commands*/,
                                 std::int64_t /*object_id*/, QWidget* /*parent*/)
{
    return kIdCancel;
}

// 0 is a real choice here as well, so only the cancel code says that chosen_level was not set.
int DocumentDialogs::OptionAutoWorkChoice(CCentralInterface& /*central*/, int& /*chosen_level*/,
                                          QWidget* /*parent*/)
{
    return kIdCancel;
}

// The path goes in as the initial name and comes out as the chosen file; the chooser's yes or no
// becomes the result code.
int DocumentDialogs::ChooseResumeFile(QString& path, const QString& title, QWidget* parent)
{
    return GetOpenPathFilename(path, title, QStringLiteral("*"), parent) ? kIdOk : kIdCancel;
}

// The user's automatic download option is not consulted, since central is ignored; an override
// that wants it to answer 1 must check it.
int DocumentDialogs::DownloadAndCommandPrompt(bool /*several*/, const QString& /*participle*/,
                                              const QString& /*verb*/, bool /*command_possible*/,
                                              CCentralInterface& /*central*/, std::uint64_t /*size*/,
                                              QWidget* /*parent*/)
{
    return kIdCancel;
}

int DocumentDialogs::ChooseCompareProgram(const QStringList& /*offered*/, QString& /*program*/,
                                          QWidget* /*parent*/)
{
    return kIdCancel;
}

int DocumentDialogs::DocVersions(DocVersionsDlgParams& /*params*/)
{
    return kIdCancel;
}

int DocumentDialogs::DocSecurity(DocSecurityDlgParams& /*params*/)
{
    return kIdCancel;
}

int DocumentDialogs::SharingModePrompt(int /*unchangeable_count*/, QWidget* /*parent*/)
{
    return kIdCancel;
}

// OK promises at least one path: a chooser that reports success with an empty list still counts as
// a cancel.
int DocumentDialogs::ChooseFiles(QStringList& paths, const QString& title, const QString& filter,
                                 QWidget* parent)
{
    // Drops the caller's old entries, which could otherwise pass the isEmpty test below as a
    // choice.
    paths.clear();
    return GetOpenPathFilenames(filter, paths, title, parent) && !paths.isEmpty() ? kIdOk : kIdCancel;
}

int DocumentDialogs::ChooseFolder(QString& folder, const QString& title, QWidget* parent)
{
    // The leading :: reaches the free function; without it the name would find this method. The
    // folder is overwritten even when nothing is chosen, so after a cancel it is empty and the
    // caller's earlier value is gone.
    folder = ::ChooseFolder(QString(), parent, title);
    return folder.isEmpty() ? kIdCancel : kIdOk;
}

int DocumentDialogs::DeleteConfirm(const QString& /*document_name*/, bool /*several*/,
                                   bool /*lacks_manager_permission*/, QWidget* /*parent*/)
{
    return kIdCancel;
}

// The option not to ask is ignored too: this answers Cancel even where the real dialog would say
// Yes to All without showing.
int DocumentDialogs::MarkHiddenDocConfirm(const QString& /*document_name*/, bool /*several*/,
                                          CCentralInterface& /*central*/, QWidget* /*parent*/)
{
    return kIdCancel;
}

// Success needs both the chooser's yes and a path that is not empty, so the caller never gets OK
// without a target.
int DocumentDialogs::SavePath(QString& path, const QString& title, const QStringList& extensions,
                              QWidget* parent)
{
    return GetPathFilename(path, title, extensions, true, parent) && !path.isEmpty() ? kIdOk : kIdCancel;
}

int DocumentDialogs::ExportOverwriteConfirm(const QString& /*path*/, bool /*several*/, QWidget* /*parent*/)
{
    return kIdCancel;
}

// Cancel differs from -2, so the caller sees a wizard that ended normally. The files stay where
// they are; wiping the temporary folder remains the caller's task.
int DocumentDialogs::ArchiveWizard(ArchiveRequest& /*request*/)
{
    return kIdCancel;
}

// Answers Cancel even when allow_ignore is set, so the new files are neither imported nor ignored,
// and chosen is not filled.
int DocumentDialogs::DetectNewFiles(const QStringList& /*paths*/, const QStringList& /*names*/,
                                    const QStringList& /*folders*/, bool /*allow_ignore*/,
                                    std::vector<int>& /*chosen*/, QWidget* /*parent*/)
{
    return kIdCancel;
}

int DocumentDialogs::DocBasicInfo(DocPropertiesContext& /*context*/)
{
    return kIdCancel;
}

int DocumentDialogs::DocTasks(DocPropertiesContext& /*context*/)
{
    return kIdCancel;
}

int DocumentDialogs::DocNotes(DocPropertiesContext& /*context*/)
{
    return kIdCancel;
}

int DocumentDialogs::ObjectAudit(ObjectAuditContext& /*context*/)
{
    return kIdCancel;
}

// The path keeps its incoming value, which is no chosen folder; only OK makes it a target for the
// move.
int DocumentDialogs::MoveDocuments(QWidget* /*parent*/, const FolderTreeNode& /*folders*/,
                                   QStringList& /*path*/, bool /*moving_folder*/)
{
    return kIdCancel;
}
