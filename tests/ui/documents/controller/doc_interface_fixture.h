#pragma once
// The documents controller on the shell harness: the real central interface
// and local folders over the harness's fakes (the secure deleter records
// what it is given), and a scripted document dialogs port.
#include "../../shell/central/central_fixture.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/ports/document_pane_view.h"
#include "ui/documents/state/work_file_checker.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/local_folders/folder_session.h"
#include "ui/shell/local_folders/local_folders.h"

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
    std::function<int(const ReconstructionRequest&, ReconstructionOutcome&)> reconstruction;
    int reconstructions = 0;
};

// The controller only hands it on.
class ScriptedWorkFileChecker : public vc::documents::WorkFileChecker
{
public:
    int CheckWorkFiles(const std::vector<vc::documents::WorkFileToCheck>&, bool,
                       vc::documents::WorkFileCheckOutcome&) override
    {
        return kKilled;
    }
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
    void GetSelectedObjectIDs(Ids& ids) const override { ids.clear(); }
    std::int64_t GetSelectedRowUserData() const override { return 0; }
    int SelectedCount() const override { return 0; }
    void SelectRows(const Ids& /*ids*/) override {}
    void FillUserChoiceCombo() override { ++user_choices_filled; }
    int SearchPanelHeight() const override { return 0; }
    void ShowSearchPanel() override {}
    void HideSearchPanel() override {}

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
    CDocInterface doc{{harness.engine,
                       *central,
                       harness.frame,
                       folders,
                       harness.prompter,
                       harness.waits,
                       harness.clock,
                       harness.launcher,
                       dialogs,
                       checker,
                       [this] { return &folder_tree; },
                       [this]() -> DocumentPaneView* { return &pane; },
                       {},
                       nullptr}};
};

} // namespace vc::test
