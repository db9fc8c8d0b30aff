#pragma once
// The documents controller on the shell harness: the real central interface
// and local folders over the harness's fakes (the secure deleter records
// what it is given), a scripted document dialogs port, and the programs the
// controller starts recorded.
#include "../../shell/central/central_fixture.h"
#include "engine/foundation/utilities/vellumcrest_file_checksum.h"
#include "recording_document_mail.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/shell/process_recorder.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/create_wizard/create_wiz_info.h"
#include "ui/documents/ports/document_pane_view.h"
#include "ui/documents/properties/doc_properties_context.h"
#include "ui/documents/properties/object_audit_context.h"
#include "ui/documents/state/work_file_checker.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/local_folders/folder_session.h"
#include "ui/shell/local_folders/local_folders.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iterator>
#include <map>

namespace vc::test {

class ScriptedDocumentDialogs : public DocumentDialogs
{
public:
    // The create wizard's runs; without a script a cancel.
    int CreateWizard(CreateWizInfo& info) override
    {
        ++create_wizard_runs;
        return create_wizard ? create_wizard(info) : vc::shell::kResultCancel;
    }
    int create_wizard_runs = 0;
    std::function<int(CreateWizInfo&)> create_wizard;
    // The import choosers: what they were asked with, and the scripted choice
    // (none: a cancel).
    int ChooseFiles(QStringList& paths, const QString& title, const QString& filter,
                    QWidget* /*parent*/) override
    {
        chooser_titles.push_back(title + QStringLiteral(" [") + filter + QStringLiteral("]"));
        paths = chosen_files;
        return chosen_files.isEmpty() ? vc::shell::kResultCancel : 1;
    }
    int ChooseFolder(QString& folder, const QString& title, QWidget* /*parent*/) override
    {
        chooser_titles.push_back(title);
        folder = chosen_folder;
        return chosen_folder.isEmpty() ? vc::shell::kResultCancel : 1;
    }
    std::vector<QString> chooser_titles;
    QStringList chosen_files;
    QString chosen_folder;
    int RunReconstruction(const ReconstructionRequest& request, ReconstructionOutcome& outcome) override
    {
        ++reconstructions;
        return reconstruction ? reconstruction(request, outcome) : vc::shell::kResultCancel;
    }
    int RunDocSearch(const DocSearchRequest& request, DocSearchOutcome& outcome) override
    {
        ++searches;
        return search ? search(request, outcome) : vc::shell::kResultCancel;
    }
    int EditDocViewFileChanged(const QString& document_name, bool version_differs, bool allow_cancel,
                               bool several, bool is_view_copy, QWidget* /*parent*/) override
    {
        changed_file_prompts.push_back({document_name, version_differs, allow_cancel, several, is_view_copy});
        if (changed_file_answers.empty()) {
            ADD_FAILURE() << "unexpected changed-file prompt for " << document_name.toStdString();
            return kKilledResult;
        }
        const int answer = changed_file_answers.front();
        changed_file_answers.pop_front();
        return answer;
    }
    // The check-in problem prompts asked (their paths), and their answers in order.
    int CheckInProblem(const QString& work_file_path, QWidget* /*parent*/) override
    {
        check_in_problem_paths.push_back(work_file_path);
        if (on_check_in_problem)
            on_check_in_problem(work_file_path);
        if (check_in_problem_answers.empty()) {
            ADD_FAILURE() << "unexpected check-in problem prompt for " << work_file_path.toStdString();
            return kKilledResult;
        }
        const int answer = check_in_problem_answers.front();
        check_in_problem_answers.pop_front();
        return answer;
    }
    // The check-in options prompts asked; without a script a cancel.
    int CheckInOptions(bool several, bool shift_only, CheckInChoices& choices, QWidget* /*parent*/) override
    {
        check_in_options_prompts.push_back({several, shift_only});
        return check_in_options ? check_in_options(several, shift_only, choices) : vc::shell::kResultCancel;
    }
    std::vector<QString> check_in_problem_paths;
    std::deque<int> check_in_problem_answers;
    // Runs as each check-in problem prompt opens.
    std::function<void(const QString&)> on_check_in_problem;
    struct CheckInOptionsPrompt
    {
        bool several;
        bool shift_only;
    };
    std::vector<CheckInOptionsPrompt> check_in_options_prompts;
    std::function<int(bool several, bool shift_only, CheckInChoices&)> check_in_options;

    int DownloadAndCommandPrompt(bool several, const QString& participle, const QString& verb,
                                 bool command_possible, CCentralInterface& /*central*/, std::uint64_t size,
                                 QWidget* /*parent*/) override
    {
        download_prompts.push_back({several, participle, verb, command_possible, size});
        if (download_answers.empty()) {
            ADD_FAILURE() << "unexpected download prompt";
            return kKilledResult;
        }
        const int answer = download_answers.front();
        download_answers.pop_front();
        return answer;
    }
    // Mark All as Read answers its answer; the flag prompt records what it
    // showed and answers through flag_answer (Cancel without one).
    int MarkAllRead(QWidget* /*parent*/) override
    {
        ++mark_all_read_prompts;
        return mark_all_read_answer;
    }
    struct FlagPrompt
    {
        std::uint32_t flag = 0;
        QString note;
        bool mixed = false;
        bool read_only = false;
    };
    int DocumentFlag(std::uint32_t& flag, QString& note, bool mixed, bool read_only,
                     QWidget* /*parent*/) override
    {
        flag_prompts.push_back({flag, note, mixed, read_only});
        return flag_answer ? flag_answer(flag, note) : vc::shell::kResultCancel;
    }
    // View and Edit's prompts record what they showed and answer as set.
    int UntrustedFile(const QString& extension, bool can_make_trusted, QWidget* /*parent*/) override
    {
        untrusted_prompts.push_back({extension, can_make_trusted});
        if (on_untrusted)
            on_untrusted();
        return untrusted_answer;
    }
    int EditDocFileExists(const QString& document_name, QWidget* /*parent*/) override
    {
        file_exists_prompts.push_back(document_name);
        return file_exists_answer;
    }
    int DoubleClick(CCentralInterface& /*central*/, DocumentCommandQuery& /*commands*/,
                    std::int64_t object_id, QWidget* /*parent*/) override
    {
        double_click_prompts.push_back(object_id);
        return double_click_answer;
    }
    int OptionAutoWorkChoice(CCentralInterface& /*central*/, int& chosen_level, QWidget* /*parent*/) override
    {
        ++auto_work_prompts;
        chosen_level = auto_work_level;
        return auto_work_answer;
    }
    struct UntrustedPrompt
    {
        QString extension;
        bool can_make_trusted;
    };
    std::vector<UntrustedPrompt> untrusted_prompts;
    int untrusted_answer = vc::shell::kResultCancel;
    // Runs while the untrusted-file prompt is open.
    std::function<void()> on_untrusted;
    std::vector<QString> file_exists_prompts;
    int file_exists_answer = vc::shell::kResultCancel;
    std::vector<std::int64_t> double_click_prompts;
    int double_click_answer = vc::shell::kResultCancel;
    int auto_work_prompts = 0;
    int auto_work_answer = vc::shell::kResultCancel;
    int auto_work_level = -1;
    int mark_all_read_answer = vc::shell::kResultCancel;
    int mark_all_read_prompts = 0;
    std::vector<FlagPrompt> flag_prompts;
    std::function<int(std::uint32_t& flag, QString& note)> flag_answer;
    int OverrideLockConfirm(const QString& lock_holder, const QString& document_name, bool several,
                            QWidget* /*parent*/) override
    {
        return AskLockPrompt({LockPrompt::kOverride, document_name, lock_holder, several});
    }
    int UndoCheckOutProblem(const QString& work_file_path, QWidget* /*parent*/) override
    {
        return AskLockPrompt({LockPrompt::kProblem, work_file_path, {}, false});
    }
    int UndoCheckOutChangedFile(const QString& work_file_path, bool several, QWidget* /*parent*/) override
    {
        return AskLockPrompt({LockPrompt::kChangedFile, work_file_path, {}, several});
    }
    int UndoCheckOutIncompleteVersion(const QString& document_name, bool several,
                                      QWidget* /*parent*/) override
    {
        return AskLockPrompt({LockPrompt::kIncompleteVersion, document_name, {}, several});
    }
    std::function<int(const ReconstructionRequest&, ReconstructionOutcome&)> reconstruction;
    int reconstructions = 0;
    std::function<int(const DocSearchRequest&, DocSearchOutcome&)> search;
    int searches = 0;
    // The changed-file prompts asked, and their answers in order.
    struct ChangedFilePrompt
    {
        QString document_name;
        bool version_differs;
        bool allow_cancel;
        bool several;
        bool is_view_copy;
    };
    std::vector<ChangedFilePrompt> changed_file_prompts;
    std::deque<int> changed_file_answers;
    // The download prompts asked, and their answers in order.
    struct DownloadPrompt
    {
        bool several;
        QString participle;
        QString verb;
        bool command_possible;
        std::uint64_t size;
    };
    std::vector<DownloadPrompt> download_prompts;
    std::deque<int> download_answers;

    // The comparison program prompt: what it offered each time, and the
    // script's choice (none: the user cancels).
    int ChooseCompareProgram(const QStringList& offered, QString& program, QWidget* /*parent*/) override
    {
        compare_program_offers.push_back(offered);
        program = chosen_compare_program;
        return chosen_compare_program.isEmpty() ? vc::shell::kResultCancel : 1;
    }
    std::vector<QStringList> compare_program_offers;
    QString chosen_compare_program;

    // The resume file chooser: what it was asked, and the script's answer
    // (unset: the user cancels).
    int ChooseResumeFile(QString& path, const QString& title, QWidget* /*parent*/) override
    {
        resume_file_requests.push_back({title, path});
        return resume_file ? resume_file(path) : vc::shell::kResultCancel;
    }
    struct ResumeFileRequest
    {
        QString title;
        QString initial;
    };
    std::vector<ResumeFileRequest> resume_file_requests;
    std::function<int(QString& path)> resume_file;

    // The versions and share-list dialogs run their scripts (none: Cancel);
    // the sharing prompt records its count and answers as set.
    int DocVersions(DocVersionsDlgParams& params) override
    {
        ++versions_dialogs;
        versions_read_only.push_back(params.read_only);
        return versions ? versions(params) : vc::shell::kResultCancel;
    }
    int DocSecurity(DocSecurityDlgParams& params) override
    {
        security_dialogs.push_back({params.read_only, params.edit_mode, params.folder_path});
        return security ? security(params) : vc::shell::kResultCancel;
    }
    int SharingModePrompt(int unchangeable_count, QWidget* /*parent*/) override
    {
        sharing_mode_counts.push_back(unchangeable_count);
        return sharing_mode_answer;
    }
    std::function<int(DocVersionsDlgParams&)> versions;
    int versions_dialogs = 0;
    std::vector<bool> versions_read_only;
    struct SecurityDialog
    {
        bool read_only;
        std::uint32_t edit_mode;
        QStringList folder_path;
    };
    std::function<int(DocSecurityDlgParams&)> security;
    std::vector<SecurityDialog> security_dialogs;
    std::vector<int> sharing_mode_counts;
    int sharing_mode_answer = vc::shell::kResultCancel;

    // The prompts of Override Check Out and Undo Check Out asked (subject:
    // the document name or work file path), and their answers in order.
    struct LockPrompt
    {
        enum Kind { kOverride, kProblem, kChangedFile, kIncompleteVersion } kind;
        QString subject;
        QString lock_holder;
        bool several;
    };
    std::vector<LockPrompt> lock_prompts;
    std::deque<int> lock_answers;

    // The deletion prompts asked, and their answers in order (none left: a
    // failure, answered as a closed prompt).
    struct DeletePrompt
    {
        QString document_name;
        bool several;
        bool unshare;
    };
    int DeleteConfirm(const QString& document_name, bool several, bool lacks_manager_permission,
                      QWidget* /*parent*/) override
    {
        delete_prompts.push_back({document_name, several, lacks_manager_permission});
        return NextDeletionAnswer(document_name);
    }
    struct MarkHiddenPrompt
    {
        QString document_name;
        bool several;
    };
    int MarkHiddenDocConfirm(const QString& document_name, bool several, CCentralInterface& /*central*/,
                             QWidget* /*parent*/) override
    {
        mark_hidden_prompts.push_back({document_name, several});
        return NextDeletionAnswer(document_name);
    }
    std::vector<DeletePrompt> delete_prompts;
    std::vector<MarkHiddenPrompt> mark_hidden_prompts;
    std::deque<int> deletion_answers;
    // Export's save dialog and overwrite prompt, and the archive wizard:
    // what they were asked, and the script's answers (none: a cancel).
    struct SaveRequest
    {
        QString initial;
        QString title;
        QStringList extensions;
    };
    int SavePath(QString& path, const QString& title, const QStringList& extensions,
                 QWidget* /*parent*/) override
    {
        save_requests.push_back({path, title, extensions});
        path = saved_path;
        return saved_path.isEmpty() ? vc::shell::kResultCancel : 1;
    }
    int ExportOverwriteConfirm(const QString& path, bool several, QWidget* /*parent*/) override
    {
        overwrite_prompts.push_back({path, several});
        if (overwrite_answers.empty())
            return vc::shell::kResultCancel;
        const int answer = overwrite_answers.front();
        overwrite_answers.pop_front();
        return answer;
    }
    int ArchiveWizard(ArchiveRequest& request) override
    {
        archive_requests.push_back(request);
        if (on_archive_wizard)
            on_archive_wizard(request);
        return archive_answer;
    }
    std::vector<SaveRequest> save_requests;
    QString saved_path;
    struct OverwritePrompt
    {
        QString path;
        bool several;
    };
    std::vector<OverwritePrompt> overwrite_prompts;
    std::deque<int> overwrite_answers;
    std::vector<ArchiveRequest> archive_requests;
    std::function<void(const ArchiveRequest&)> on_archive_wizard;
    int archive_answer = vc::shell::kResultCancel;

private:
    int NextDeletionAnswer(const QString& document_name)
    {
        if (deletion_answers.empty()) {
            ADD_FAILURE() << "unexpected deletion prompt for " << document_name.toStdString();
            return kKilledResult;
        }
        const int answer = deletion_answers.front();
        deletion_answers.pop_front();
        return answer;
    }
    int AskLockPrompt(const LockPrompt& prompt)
    {
        lock_prompts.push_back(prompt);
        if (lock_answers.empty()) {
            ADD_FAILURE() << "unexpected lock prompt for " << prompt.subject.toStdString();
            return kKilledResult;
        }
        const int answer = lock_answers.front();
        lock_answers.pop_front();
        return answer;
    }

public:
    // The detection of new work files: what it showed, and the script's
    // answer (none: Cancel).
    struct DetectPrompt
    {
        QStringList paths;
        QStringList names;
        QStringList folders;
        bool allow_ignore;
    };
    int DetectNewFiles(const QStringList& paths, const QStringList& names, const QStringList& folders,
                       bool allow_ignore, std::vector<int>& chosen, QWidget* /*parent*/) override
    {
        detect_prompts.push_back({paths, names, folders, allow_ignore});
        return detect_new_files ? detect_new_files(chosen) : vc::shell::kResultCancel;
    }
    std::vector<DetectPrompt> detect_prompts;
    std::function<int(std::vector<int>& chosen)> detect_new_files;

    // The property pages run their script (none: Cancel) and record what
    // they were handed; the audit and the move dialog likewise.
    struct PropertiesPage
    {
        int page_kind;
        int access_level;
        bool read_only;
        QString proposed_name;
        bool has_folder_tree;
    };
    int DocBasicInfo(DocPropertiesContext& context) override { return RunPropertiesPage(context); }
    int DocTasks(DocPropertiesContext& context) override { return RunPropertiesPage(context); }
    int DocNotes(DocPropertiesContext& context) override { return RunPropertiesPage(context); }
    std::vector<PropertiesPage> properties_pages;
    std::function<int(DocPropertiesContext&)> properties_page;
    int ObjectAudit(ObjectAuditContext& /*context*/) override
    {
        ++audits;
        return vc::shell::kResultCancel;
    }
    int audits = 0;
    struct MovePrompt
    {
        QStringList proposed;
        bool moving_folder;
    };
    int MoveDocuments(QWidget* /*parent*/, const FolderTreeNode& /*folders*/, QStringList& path,
                      bool moving_folder) override
    {
        move_prompts.push_back({path, moving_folder});
        if (move_answer == kIdOk && !move_to.isEmpty())
            path = move_to;
        return move_answer;
    }
    std::vector<MovePrompt> move_prompts;
    int move_answer = vc::shell::kResultCancel;
    // The folder OK chooses; empty: the proposed one.
    QStringList move_to;

private:
    int RunPropertiesPage(DocPropertiesContext& context)
    {
        properties_pages.push_back({context.page_kind, context.access_level, context.read_only,
                                    context.proposed_name, context.folder_tree != nullptr});
        return properties_page ? properties_page(context) : vc::shell::kResultCancel;
    }
};

// Answers as the test scripts it; without a script as a check killed by
// the session's end.
class ScriptedWorkFileChecker : public vc::documents::WorkFileChecker
{
public:
    int CheckWorkFiles(const std::vector<vc::documents::WorkFileToCheck>& files, bool test_delta,
                       vc::documents::WorkFileCheckOutcome& outcome) override
    {
        return check ? check(files, test_delta, outcome) : kKilled;
    }
    // From now on each file is compared with its list as the checksum
    // dialog compares it.
    void CompareChecksums()
    {
        check = [](const std::vector<vc::documents::WorkFileToCheck>& files, bool,
                   vc::documents::WorkFileCheckOutcome& outcome) {
            const std::atomic<bool> never{false};
            outcome.completed = true;
            for (const vc::documents::WorkFileToCheck& file : files) {
                std::vector<std::uint32_t> list = file.checksums;
                bool mismatch = false;
                outcome.completed =
                    file_checksum(file.descriptor, list, true, nullptr, never, mismatch) && outcome.completed;
                outcome.changed.push_back(mismatch);
            }
            return kRan;
        };
    }
    std::function<int(const std::vector<vc::documents::WorkFileToCheck>&, bool,
                      vc::documents::WorkFileCheckOutcome&)>
        check;
};

// The documents pane as the controller writes it: its rows, and what was
// emptied, removed, shown and scrolled to.
class RecordingPaneView final : public DocumentPaneView
{
public:
    void EmptyList() override
    {
        ++emptied;
        rows.clear();
    }
    void FillRow(const DocumentRowData& row) override { rows[row.object_id] = row; }
    void DeleteRow(std::int64_t id) override
    {
        ++single_deletions;
        deleted_rows.push_back(id);
        rows.erase(id);
    }
    void DeleteRows(const Ids& ids) override
    {
        deleted_batches.push_back(ids);
        for (const std::int64_t id : ids) {
            deleted_rows.push_back(id);
            rows.erase(id);
        }
    }
    int FindRow(std::int64_t id) const override
    {
        const auto found = rows.find(id);
        return found == rows.end() ? -1 : static_cast<int>(std::distance(rows.begin(), found));
    }
    int RowCount() const override { return static_cast<int>(rows.size()); }
    void GetRowObjectIDs(Ids& ids) const override { ids = RowIds(); }
    void Redisplay() override {}
    void EnsureObjectVisible(std::int64_t id) override { made_visible.push_back(id); }
    void GetSelectedObjectIDs(Ids& ids) const override { ids = selected; }
    std::int64_t GetSelectedRowUserData() const override { return selected.empty() ? 0 : selected.front(); }
    int SelectedCount() const override { return static_cast<int>(selected.size()); }
    void SelectRows(const Ids& ids) override { selected_rows.push_back(ids); }
    void FillUserChoiceCombo() override { ++user_choices_filled; }
    int SearchPanelHeight() const override { return 0; }
    void ShowSearchPanel() override { search_panel_shown = true; }
    void HideSearchPanel() override { search_panel_shown = false; }

    std::vector<std::int64_t> RowIds() const
    {
        std::vector<std::int64_t> ids;
        for (const auto& row : rows)
            ids.push_back(row.first);
        return ids;
    }

    std::map<std::int64_t, DocumentRowData> rows;
    // The rows the user selected.
    Ids selected;
    std::vector<std::int64_t> made_visible;
    // The rows the controller selected, one list per call.
    std::vector<Ids> selected_rows;
    bool search_panel_shown = false;
    int emptied = 0;
    int user_choices_filled = 0;
    // Every row removed, alone or in a batch; the calls for one row, and the batches.
    std::vector<std::int64_t> deleted_rows;
    int single_deletions = 0;
    std::vector<Ids> deleted_batches;
};

class DocInterfaceFixture : public CentralFixture
{
public:
    explicit DocInterfaceFixture(CentralAreas areas = {}) : CentralFixture(areas)
    {
        harness.frame.data_directory = harness.data_folder.path() + "/data/";
    }

    vc::shell::MainFrameFolderSession session{harness.frame};
    vc::shell::LocalFolders folders{{session, documents_port, harness.secure_deleter,
                                     harness.secure_delete_dialogs, harness.prompter, harness.waits}};
    ScriptedDocumentDialogs dialogs;
    ScriptedWorkFileChecker checker;
    CFolderTree folder_tree;
    RecordingPaneView pane;
    // The filter tree the controller writes; none unless a test gives one.
    vc::shell::CHostTreeView* filter_tree = nullptr;
    int unread_indicator_updates = 0;
    // The programs the controller started.
    ProcessRecorder processes;
    // The mail program and the notification wizard.
    RecordingDocumentMail mail;
    CDocInterface doc{{harness.engine, *central, harness.frame, folders, harness.prompter, harness.waits,
                       harness.clock, harness.launcher, dialogs, checker, [this] { return &folder_tree; },
                       [this]() -> DocumentPaneView* { return &pane; }, [this] { return filter_tree; },
                       nullptr, [this] { ++unread_indicator_updates; }, processes, &mail}};
};

} // namespace vc::test
