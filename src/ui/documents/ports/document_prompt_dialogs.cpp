/*
 * Runs the document prompts as modal dialogs and turns each into a plain int for the caller. Every
 * method follows the same path: it builds the dialog on the stack from its arguments, gives it the
 * shared prompter, runs it and returns the dialog's result code unchanged. Where the user's answer
 * is more than that code, it is read from the dialog after the run and before the dialog goes out
 * of scope. Some methods copy the answer out whatever the result, others only on one particular
 * result, so callers must know which applies before they trust an output argument.
 */
#include "ui/documents/ports/document_prompt_dialogs.h"

#include "ui/documents/prompts/check_in_options_dialog.h"
#include "ui/documents/prompts/check_in_problem_dialog.h"
#include "ui/documents/prompts/compare_program_dialog.h"
#include "ui/documents/prompts/delete_confirm_dialog.h"
#include "ui/documents/prompts/detect_new_files_dialog.h"
#include "ui/documents/prompts/document_flag_dialog.h"
#include "ui/documents/prompts/double_click_dialog.h"
#include "ui/documents/prompts/download_and_command_prompt_dialog.h"
#include "ui/documents/prompts/edit_doc_file_exists_dialog.h"
#include "ui/documents/prompts/edit_doc_view_file_changed_dialog.h"
#include "ui/documents/prompts/export_overwrite_confirm_dialog.h"
#include "ui/documents/prompts/mark_all_read_dialog.h"
#include "ui/documents/prompts/mark_hidden_doc_confirm_dialog.h"
#include "ui/documents/prompts/move_documents_dialog.h"
#include "ui/documents/prompts/option_auto_work_choice_dialog.h"
#include "ui/documents/prompts/override_lock_confirm_dialog.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/documents/prompts/sharing_mode_prompt_dialog.h"
#include "ui/documents/prompts/undo_check_out_changed_file_dialog.h"
#include "ui/documents/prompts/undo_check_out_incomplete_version_dialog.h"
#include "ui/documents/prompts/undo_check_out_problem_dialog.h"
#include "ui/documents/prompts/untrusted_file_dialog.h"

// The result code is the whole answer here; no argument is written back.
int DocumentPromptDialogs::EditDocViewFileChanged(const QString& document_name, bool version_differs,
                                                  bool allow_cancel, bool several, bool is_view_copy,
                                                  QWidget* parent)
{
    CEditDocViewFileChangedDialog prompt(document_name, version_differs, allow_cancel, several, is_view_copy,
                                         parent);
    // The prompter has to be set before DoModal, since the prompt is shown through it. The same
    // order holds in every method below.
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}

// The participle and the verb are passed on as two separate texts; nothing here derives one from
// the other, so the caller must supply a matching pair.
int DocumentPromptDialogs::DownloadAndCommandPrompt(bool several, const QString& participle,
                                                    const QString& verb, bool command_possible,
                                                    CCentralInterface& central, std::uint64_t size,
                                                    QWidget* parent)
{
    DownloadAndCommandPromptDialog prompt(several, participle, verb, command_possible, central, size, parent);
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}

// Here program is purely an output: its value on entry is not passed to the dialog, so it cannot
// serve as a preselection.
int DocumentPromptDialogs::ChooseCompareProgram(const QStringList& offered, QString& program, QWidget* parent)
{
    CompareProgramDialog prompt(offered, parent);
    prompt.SetPrompter(prompter_);
    const int result = prompt.DoModal();
    // Copied without looking at the result, so program is overwritten even when the user backs
    // out. Callers must test the returned code before using it.
    program = prompt.Program();
    return result;
}

int DocumentPromptDialogs::MarkAllRead(QWidget* parent)
{
    MarkAllReadDialog prompt(parent);
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}

// Here flag and note work both ways: their values on entry go to the dialog, and the user's choice
// comes back through them.
int DocumentPromptDialogs::DocumentFlag(std::uint32_t& flag, QString& note, bool mixed, bool read_only,
                                        QWidget* parent)
{
    DocumentFlagDialog prompt(parent, flag, note, mixed, read_only);
    prompt.SetPrompter(prompter_);
    const int result = prompt.DoModal();
    // Only kIdSetFlag copies the values back. With flag 2 on entry and 4 chosen in the dialog, the
    // caller gets 4 on kIdSetFlag; on any other result this method does not assign flag or note,
    // and the caller has to act on the code alone.
    if (result == kIdSetFlag) {
        flag = prompt.GetFlag();
        note = prompt.GetFlagText();
    }
    return result;
}

int DocumentPromptDialogs::CheckInProblem(const QString& work_file_path, QWidget* parent)
{
    CheckInProblemDialog prompt(work_file_path, parent);
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}

// Unlike DocumentFlag, the choices on entry are not shown to the dialog, so it cannot start from
// what the caller holds.
int DocumentPromptDialogs::CheckInOptions(bool several, bool shift_only, CheckInChoices& choices,
                                          QWidget* parent)
{
    CheckInOptionsDialog prompt(several, shift_only, parent);
    prompt.SetPrompter(prompter_);
    const int result = prompt.DoModal();
    // On any result but kPromptOk the caller's choices stay exactly as they were, so defaults put
    // there beforehand survive a cancel.
    if (result == kPromptOk)
        choices = prompt.GetChoices();
    return result;
}

int DocumentPromptDialogs::OverrideLockConfirm(const QString& lock_holder, const QString& document_name,
                                               bool several, QWidget* parent)
{
    OverrideLockConfirmDialog prompt(lock_holder, document_name, several, parent);
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}

int DocumentPromptDialogs::UndoCheckOutProblem(const QString& work_file_path, QWidget* parent)
{
    UndoCheckOutProblemDialog prompt(work_file_path, parent);
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}

// Separate from UndoCheckOutProblem, although both name the working file: this one also takes
// several, so the two are not interchangeable for a run over many documents.
int DocumentPromptDialogs::UndoCheckOutChangedFile(const QString& work_file_path, bool several,
                                                   QWidget* parent)
{
    UndoCheckOutChangedFileDialog prompt(work_file_path, several, parent);
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}

int DocumentPromptDialogs::UndoCheckOutIncompleteVersion(const QString& document_name, bool several,
                                                         QWidget* parent)
{
    UndoCheckOutIncompleteVersionDialog prompt(document_name, several, parent);
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}

// The dialog's constructor takes the parent first, unlike most prompts here; keep that in mind
// when copying this pattern.
int DocumentPromptDialogs::UntrustedFile(const QString& extension, bool can_make_trusted, QWidget* parent)
{
    UntrustedFileDialog prompt(parent, extension, can_make_trusted);
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}

int DocumentPromptDialogs::EditDocFileExists(const QString& document_name, QWidget* parent)
{
    CEditDocFileExistsDialog prompt(document_name, parent);
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}

// The dialog gets central and commands by reference and is gone when this returns, so both need to
// stay valid only for the length of the call.
int DocumentPromptDialogs::DoubleClick(CCentralInterface& central, DocumentCommandQuery& commands,
                                       std::int64_t object_id, QWidget* parent)
{
    DoubleClickDialog prompt(central, commands, object_id, parent);
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}

// The answer comes in two parts: the returned code and chosen_level.
int DocumentPromptDialogs::OptionAutoWorkChoice(CCentralInterface& central, int& chosen_level,
                                                QWidget* parent)
{
    OptionAutoWorkChoiceDialog prompt(central, parent);
    prompt.SetPrompter(prompter_);
    const int result = prompt.DoModal();
    // Assigned on every result, as in ChooseCompareProgram, so a level the caller held before is
    // lost even if the prompt was cancelled.
    chosen_level = prompt.ChosenLevel();
    return result;
}

int DocumentPromptDialogs::SharingModePrompt(int unchangeable_count, QWidget* parent)
{
    SharingModePromptDialog prompt(unchangeable_count, parent);
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}

int DocumentPromptDialogs::DeleteConfirm(const QString& document_name, bool several,
                                         bool lacks_manager_permission, QWidget* parent)
{
    DeleteConfirmDialog prompt(document_name, several, lacks_manager_permission, parent);
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}

// The one prompt here that may be suppressed, which is why it also takes central.
int DocumentPromptDialogs::MarkHiddenDocConfirm(const QString& document_name, bool several,
                                                CCentralInterface& central, QWidget* parent)
{
    MarkHiddenDocConfirmDialog prompt(document_name, several, central, parent);
    prompt.SetPrompter(prompter_);
    // DoModalUnlessSuppressed takes the place of DoModal. Calling DoModal instead would bypass the
    // suppression, and the caller has to handle the returned code without assuming that the prompt
    // was on screen.
    return prompt.DoModalUnlessSuppressed();
}

int DocumentPromptDialogs::ExportOverwriteConfirm(const QString& path, bool several, QWidget* parent)
{
    ExportOverwriteConfirmDialog prompt(path, several, parent);
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}

// The three lists go to the dialog as they are, with no check here that their lengths agree; that
// is up to the caller.
int DocumentPromptDialogs::DetectNewFiles(const QStringList& paths, const QStringList& names,
                                          const QStringList& folders, bool allow_ignore,
                                          std::vector<int>& chosen, QWidget* parent)
{
    CDetectNewFilesDialog prompt(paths, names, folders, allow_ignore, parent);
    prompt.SetPrompter(prompter_);
    const int result = prompt.DoModal();
    // Replaces the whole vector on every result, so indexes left from an earlier call never mix
    // with the new ones. The returned code still decides whether they count.
    chosen = prompt.ChosenIndexes();
    return result;
}

// There is no copy back after the run: path itself is handed to the dialog, so any change the
// caller sees in it was made by the dialog, and this method does not tie it to a particular
// result.
int DocumentPromptDialogs::MoveDocuments(QWidget* parent, const FolderTreeNode& folders, QStringList& path,
                                         bool moving_folder)
{
    MoveDocumentsDialog prompt(parent, folders, path, moving_folder);
    prompt.SetPrompter(prompter_);
    return prompt.DoModal();
}
