#pragma once
// The documents controller on the shell harness: the real central interface
// and local folders over the harness's fakes (the secure deleter records
// what it is given), and a scripted document dialogs port.
#include "../../shell/central/central_fixture.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/ports/document_pane_view.h"
#include "ui/documents/state/work_file_checker.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/local_folders/folder_session.h"
#include "ui/shell/local_folders/local_folders.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace vc::test {

class ScriptedDocumentDialogs : public DocumentDialogs
{
public:
    int RunReconstruction(const ReconstructionRequest& request, ReconstructionOutcome& outcome) override
    {
        ++reconstructions;
        return reconstruction ? reconstruction(request, outcome) : vc::shell::kResultCancel;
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
    std::function<int(const ReconstructionRequest&, ReconstructionOutcome&)> reconstruction;
    int reconstructions = 0;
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
    std::function<int(const std::vector<vc::documents::WorkFileToCheck>&, bool,
                      vc::documents::WorkFileCheckOutcome&)>
        check;
};

// The documents pane as the controller writes it: what was emptied and removed.
class RecordingPaneView final : public DocumentPaneView
{
public:
    void EmptyList() override { ++emptied; }
    void FillRow(const DocumentRowData& /*row*/) override {}
    void DeleteRow(std::int64_t id) override { deleted_rows.push_back(id); }
    int FindRow(std::int64_t /*id*/) const override { return -1; }
    int RowCount() const override { return 0; }
    void Redisplay() override {}
    void EnsureObjectVisible(std::int64_t /*id*/) override {}
    void GetSelectedObjectIDs(Ids& ids) const override { ids = selected; }
    std::int64_t GetSelectedRowUserData() const override { return selected.empty() ? 0 : selected.front(); }
    int SelectedCount() const override { return static_cast<int>(selected.size()); }
    void SelectRows(const Ids& /*ids*/) override {}
    void FillUserChoiceCombo() override { ++user_choices_filled; }
    int SearchPanelHeight() const override { return 0; }
    void ShowSearchPanel() override {}
    void HideSearchPanel() override {}

    // The rows the user selected.
    Ids selected;
    int emptied = 0;
    int user_choices_filled = 0;
    std::vector<std::int64_t> deleted_rows;
};

class DocInterfaceFixture : public CentralFixture
{
public:
    DocInterfaceFixture() { harness.frame.data_directory = harness.data_folder.path() + "/data/"; }

    vc::shell::MainFrameFolderSession session{harness.frame};
    vc::shell::LocalFolders folders{{session, documents, harness.secure_deleter,
                                     harness.secure_delete_dialogs, harness.prompter, harness.waits}};
    ScriptedDocumentDialogs dialogs;
    ScriptedWorkFileChecker checker;
    CFolderTree folder_tree;
    RecordingPaneView pane;
    // The filter tree view the controller sees, when a test makes one.
    vc::shell::CHostTreeView* filter_tree_view = nullptr;
    CDocInterface doc{{harness.engine, *central, harness.frame, folders, harness.prompter, harness.waits,
                       harness.clock, harness.launcher, dialogs, checker, [this] { return &folder_tree; },
                       [this]() -> DocumentPaneView* { return &pane; }, [this] { return filter_tree_view; },
                       nullptr}};
};

} // namespace vc::test
