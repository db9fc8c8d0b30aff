#pragma once
// The document prompts, which need nothing but their texts (and at most the
// options or the folders): the real ones, shown through the prompter. The
// dialogs that need the program's services are left to the program's port
// (QtDocumentDialogs) and to the stand-ins of tests.
#include "ui/documents/ports/document_dialogs.h"

class Prompter;

class DocumentPromptDialogs : public DocumentDialogs
{
public:
    explicit DocumentPromptDialogs(Prompter& prompter) : prompter_(prompter) {}

    // The prompt itself: it needs nothing but its texts.
    int EditDocViewFileChanged(const QString& document_name, bool version_differs, bool allow_cancel,
                               bool several, bool is_view_copy, QWidget* parent) override;
    // The prompt itself: it needs nothing but its texts and the options.
    int DownloadAndCommandPrompt(bool several, const QString& participle, const QString& verb,
                                 bool command_possible, CCentralInterface& central, std::uint64_t size,
                                 QWidget* parent) override;
    // The check-in prompts themselves: they need nothing but their texts.
    int CheckInProblem(const QString& work_file_path, QWidget* parent) override;
    // The prompt itself: it needs nothing but the programs found.
    int ChooseCompareProgram(const QStringList& offered, QString& program, QWidget* parent) override;
    int CheckInOptions(bool several, bool shift_only, CheckInChoices& choices, QWidget* parent) override;
    // The prompts themselves: they need nothing but their texts.
    int MarkAllRead(QWidget* parent) override;
    int DocumentFlag(std::uint32_t& flag, QString& note, bool mixed, bool read_only,
                     QWidget* parent) override;
    int OverrideLockConfirm(const QString& lock_holder, const QString& document_name, bool several,
                            QWidget* parent) override;
    int UndoCheckOutProblem(const QString& work_file_path, QWidget* parent) override;
    int UndoCheckOutChangedFile(const QString& work_file_path, bool several, QWidget* parent) override;
    int UndoCheckOutIncompleteVersion(const QString& document_name, bool several, QWidget* parent) override;
    int UntrustedFile(const QString& extension, bool can_make_trusted, QWidget* parent) override;
    int EditDocFileExists(const QString& document_name, QWidget* parent) override;
    int DoubleClick(CCentralInterface& central, DocumentCommandQuery& commands, std::int64_t object_id,
                    QWidget* parent) override;
    int OptionAutoWorkChoice(CCentralInterface& central, int& chosen_level, QWidget* parent) override;

    // The prompt itself: it needs nothing but its texts.
    int SharingModePrompt(int unchangeable_count, QWidget* parent) override;
    // The deletion prompts themselves: they need nothing but their texts
    // and the options.
    int DeleteConfirm(const QString& document_name, bool several, bool lacks_manager_permission,
                      QWidget* parent) override;
    int MarkHiddenDocConfirm(const QString& document_name, bool several, CCentralInterface& central,
                             QWidget* parent) override;
    // The prompt itself: it needs nothing but its texts.
    int ExportOverwriteConfirm(const QString& path, bool several, QWidget* parent) override;
    // The prompt itself: it needs nothing but its texts.
    int DetectNewFiles(const QStringList& paths, const QStringList& names, const QStringList& folders,
                       bool allow_ignore, std::vector<int>& chosen, QWidget* parent) override;
    // The prompt itself: it needs nothing but its texts and the folders.
    int MoveDocuments(QWidget* parent, const FolderTreeNode& folders, QStringList& path,
                      bool moving_folder) override;

protected:
    Prompter& prompter() const { return prompter_; }

private:
    Prompter& prompter_;
};
