// The documents' and messages' small questions, with the facts a person meets
// in them: a document with a long name deep in its folders.
#include "dialog_layout/dialog_catalogue.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/session_ports/central_interface.h"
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
#include "ui/documents/prompts/prompt_fixture.h"
#include "ui/documents/prompts/sharing_mode_prompt_dialog.h"
#include "ui/documents/prompts/undo_check_out_changed_file_dialog.h"
#include "ui/documents/prompts/undo_check_out_incomplete_version_dialog.h"
#include "ui/documents/prompts/undo_check_out_problem_dialog.h"
#include "ui/documents/prompts/untrusted_file_dialog.h"
#include "ui/messages/prompts/mark_hidden_msg_confirm_dialog.h"
#include "ui/messages/prompts/message_flag_dialog.h"
#include "ui/messages/prompts/msg_archive_choice_dlg.h"
#include "ui/shell/filter_tree/folder_tree.h"

namespace vc::test {

namespace {

// At namespace scope, so the entries' functions can use it without capturing anything.
const QString kDocumentName = QStringLiteral("Quarterly report for the board 2006.doc");
// The full path of the same document. Prompts that are given a path get this one, as it makes a
// far longer text than the bare name.
const QString kWorkFile =
    QStringLiteral("/home/alice/Vellumcrest/Work/Projects/Alpha/Quarterly report for the board 2006.doc");

// What a prompt may need around it. Each prompt gets a bench of its own, so a choice stored in the
// central interface while one prompt runs does not reach the next.
struct PromptBench
{
    // Done in the constructor because several prompts take the central interface when they are
    // made, and the session state should be in place by then.
    PromptBench() { central.SetSessionState(true, true, false); }

    PopupRegistry registry;
    // Must follow the registry: it refers to it and has to be destroyed first.
    ScopedPopupRegistry installed{registry};
    StandInCentralInterface central;
    FakeDocumentCommands commands;
};

// An entry for a prompt that needs nothing but the bench.
template <typename Make> DialogEntry Prompt(const char* name, const char* class_name, Make make)
{
    // The make function is copied into the entry, so it may be a temporary at the call. Its result
    // is taken with auto, so each prompt can come as a pointer to its own class, without a common
    // base; all that is asked of it is a DoModal. The single class name becomes the entry's whole
    // list of classes.
    return {name, {class_name}, [make](QWidget& main_window) {
                PromptBench b;
                // Declared after the bench, so the prompt is destroyed while the central
                // interface, the commands and the popup registry it may refer to still exist.
                auto prompt = make(b, main_window);
                prompt->DoModal();
            }};
}

} // namespace

// Most entries go through Prompt and differ only in the arguments that shape the text. Nothing is
// constructed until an entry is opened; then the bench is made first, the prompt second, and
// DoModal returns when the prompt is closed.
std::vector<DialogEntry> DocumentPromptEntries()
{
    return {
        Prompt("Check In options", "CheckInOptionsDialog",
               [](PromptBench&, QWidget& parent) {
                   return std::make_unique<CheckInOptionsDialog>(true, false, &parent);
               }),
        Prompt("Check In problem", "CheckInProblemDialog",
               [](PromptBench&, QWidget& parent) {
                   return std::make_unique<CheckInProblemDialog>(kWorkFile, &parent);
               }),
        Prompt("Compare program", "CompareProgramDialog",
               [](PromptBench&, QWidget& parent) {
                   // Two paths, so that the prompt has more than one program to offer.
                   return std::make_unique<CompareProgramDialog>(
                       QStringList{QStringLiteral("/usr/bin/meld"), QStringLiteral("/usr/local/bin/kdiff3")},
                       &parent);
               }),
        Prompt("Delete", "DeleteConfirmDialog",
               [](PromptBench&, QWidget& parent) {
                   // The bare name and not the path, though it is long enough to put the width to
                   // the test.
                   return std::make_unique<DeleteConfirmDialog>(kDocumentName, false, true, &parent);
               }),
        Prompt("Detect New Work Files", "CDetectNewFilesDialog",
               [](PromptBench&, QWidget& parent) {
                   // Three lists read side by side: the file, its name and its folder at the same
                   // position belong together. Position 0 is the board report in "Projects\Alpha",
                   // position 1 is "Notes.txt" in "Projects". A file added to one list needs its
                   // partner in the other two.
                   return std::make_unique<CDetectNewFilesDialog>(
                       QStringList{kWorkFile,
                                   QStringLiteral("/home/alice/Vellumcrest/Work/Projects/Notes.txt")},
                       QStringList{kDocumentName, QStringLiteral("Notes.txt")},
                       QStringList{QStringLiteral("Projects\\Alpha"), QStringLiteral("Projects")}, true,
                       &parent);
               }),
        Prompt("Document flag", "DocumentFlagDialog",
               [](PromptBench&, QWidget& parent) {
                   return std::make_unique<DocumentFlagDialog>(
                       &parent, 2, QStringLiteral("Read before Friday"), false, false);
               }),
        Prompt("Double-click", "DoubleClickDialog",
               [](PromptBench& b, QWidget& parent) {
                   // The central interface and the commands are the bench's own, lent for as long
                   // as the prompt runs.
                   return std::make_unique<DoubleClickDialog>(b.central, b.commands, 7, &parent);
               }),
        Prompt("Download and work", "DownloadAndCommandPromptDialog",
               [](PromptBench& b, QWidget& parent) {
                   // make_unique passes on each argument with the type it has here, so the number
                   // is spelled as a 64-bit value; a bare literal would go on as an int. Its nine
                   // digits give the prompt a long figure to show.
                   return std::make_unique<DownloadAndCommandPromptDialog>(
                       true, QStringLiteral("worked with"), QStringLiteral("Work"), true, b.central,
                       std::uint64_t{123456789}, &parent);
               }),
        Prompt("Work file exists", "CEditDocFileExistsDialog",
               [](PromptBench&, QWidget& parent) {
                   return std::make_unique<CEditDocFileExistsDialog>(kDocumentName, &parent);
               }),
        Prompt("Work file changed", "CEditDocViewFileChangedDialog",
               [](PromptBench&, QWidget& parent) {
                   return std::make_unique<CEditDocViewFileChangedDialog>(kDocumentName, true, true, true,
                                                                          false, &parent);
               }),
        Prompt("Export overwrite", "ExportOverwriteConfirmDialog",
               [](PromptBench&, QWidget& parent) {
                   // Here the full path is passed, the longest text these prompts are given.
                   return std::make_unique<ExportOverwriteConfirmDialog>(kWorkFile, true, &parent);
               }),
        Prompt("Mark All Read", "MarkAllReadDialog",
               [](PromptBench&, QWidget& parent) { return std::make_unique<MarkAllReadDialog>(&parent); }),
        Prompt("Hide document", "MarkHiddenDocConfirmDialog",
               [](PromptBench& b, QWidget& parent) {
                   // Takes the path and the session's central interface, so it needs the bench as
                   // well as the parent.
                   return std::make_unique<MarkHiddenDocConfirmDialog>(kWorkFile, true, b.central, &parent);
               }),
        {"Move Documents",
         {"MoveDocumentsDialog"},
         [](QWidget& main_window) {
             // Written out instead of using Prompt, because the dialog is given a folder tree and
             // a path that must live as long as it does. A make function returns only the prompt,
             // and its own locals would be gone before DoModal ran.
             PromptBench b;
             CFolderTree folders;
             // One path of two levels and one of a single level, so the tree has both a nested and
             // a plain folder to show.
             folders.AddPath({QStringLiteral("Reports"), QStringLiteral("2006")});
             folders.AddPath({QStringLiteral("Letters")});
             // Starts empty and is declared before the dialog, so it is still there when the
             // dialog is destroyed.
             QStringList path;
             MoveDocumentsDialog prompt(&main_window, folders, path, false);
             prompt.DoModal();
         }},
        Prompt("Automatic work choice", "OptionAutoWorkChoiceDialog",
               [](PromptBench& b, QWidget& parent) {
                   return std::make_unique<OptionAutoWorkChoiceDialog>(b.central, &parent);
               }),
        Prompt("Override lock", "OverrideLockConfirmDialog",
               [](PromptBench&, QWidget& parent) {
                   // Two names go into this text, the lock's holder and the document, so it grows
                   // with both.
                   return std::make_unique<OverrideLockConfirmDialog>(QStringLiteral("bob"), kDocumentName,
                                                                      true, &parent);
               }),
        Prompt("Sharing mode", "SharingModePromptDialog",
               [](PromptBench&, QWidget& parent) {
                   return std::make_unique<SharingModePromptDialog>(3, &parent);
               }),
        Prompt("Undo Check Out, changed file", "UndoCheckOutChangedFileDialog",
               [](PromptBench&, QWidget& parent) {
                   // The changed file is given by its path, while the question about an incomplete
                   // version below gets the document's name.
                   return std::make_unique<UndoCheckOutChangedFileDialog>(kWorkFile, true, &parent);
               }),
        Prompt("Undo Check Out, incomplete version", "UndoCheckOutIncompleteVersionDialog",
               [](PromptBench&, QWidget& parent) {
                   return std::make_unique<UndoCheckOutIncompleteVersionDialog>(kDocumentName, true, &parent);
               }),
        Prompt("Undo Check Out problem", "UndoCheckOutProblemDialog",
               [](PromptBench&, QWidget& parent) {
                   return std::make_unique<UndoCheckOutProblemDialog>(kWorkFile, &parent);
               }),
        Prompt("Untrusted file", "UntrustedFileDialog",
               [](PromptBench&, QWidget& parent) {
                   // The extension is passed without its dot.
                   return std::make_unique<UntrustedFileDialog>(&parent, QStringLiteral("exe"), true);
               }),
        Prompt("Hide message", "MarkHiddenMsgConfirmDialog",
               [](PromptBench& b, QWidget& parent) {
                   return std::make_unique<MarkHiddenMsgConfirmDialog>(b.central, &parent);
               }),
        Prompt("Message flag", "MessageFlagDialog",
               [](PromptBench&, QWidget& parent) {
                   // The same shape of call as the document flag above, with a text that suits a
                   // message.
                   return std::make_unique<MessageFlagDialog>(&parent, 2, QStringLiteral("Answer by Friday"),
                                                              false, false);
               }),
        Prompt("Archive messages", "CMsgArchiveChoiceDlg",
               [](PromptBench&, QWidget& parent) {
                   return std::make_unique<CMsgArchiveChoiceDlg>(&parent, true);
               }),
    };
}

} // namespace vc::test
