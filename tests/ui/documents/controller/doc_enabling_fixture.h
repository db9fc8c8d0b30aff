#pragma once
// The documents controller's command enabling on the shell harness: a live
// filter tree, a list whose rows and selection the test sets, a session
// state for work entries, and documents described by object information the
// test builds (lock, version summary, private data, header).
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "doc_interface_fixture.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/documents/controller/doc_command.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/state/doc_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace vc::test::doc_enabling_fixture {

// A list whose rows and selection the test sets. It tells no selection
// generation unless the test gives it one; SelectRows and DeleteRow then
// change it, as the real list does.
class SelectionPaneView final : public DocumentPaneView
{
public:
    void EmptyList() override {}
    void FillRow(const DocumentRowData& /*row*/) override {}
    void DeleteRow(std::int64_t id) override
    {
        deleted_rows.push_back(id);
        selected.erase(std::remove(selected.begin(), selected.end(), id), selected.end());
        NoteSelectionChange();
    }
    int FindRow(std::int64_t /*id*/) const override { return -1; }
    int RowCount() const override { return rows; }
    void Redisplay() override {}
    void EnsureObjectVisible(std::int64_t /*id*/) override {}
    void GetSelectedObjectIDs(Ids& ids) const override
    {
        ids = selected;
        ++selection_reads;
    }
    std::int64_t GetSelectedRowUserData() const override { return selected.empty() ? 0 : selected.front(); }
    int SelectedCount() const override { return static_cast<int>(selected.size()); }
    void SelectRows(const Ids& ids) override
    {
        selected = ids;
        NoteSelectionChange();
    }
    std::optional<std::uint64_t> SelectionGeneration() const override { return generation; }
    void FillUserChoiceCombo() override {}
    int SearchPanelHeight() const override { return 0; }
    void ShowSearchPanel() override {}
    void HideSearchPanel() override {}

    void NoteSelectionChange()
    {
        if (generation)
            ++*generation;
    }

    int rows = 0;
    Ids selected;
    std::vector<std::int64_t> deleted_rows;
    std::optional<std::uint64_t> generation;
    mutable int selection_reads = 0;
};

// One document as the engine describes it; the permissions are granted by
// the fake engine when set.
struct DocumentFacts
{
    bool locked_locally = false;
    bool locked_remotely = false;
    bool synchronizing = false;
    bool uploading = false;
    bool unsynchronized = false;
    bool incomplete_version = false;
    std::uint32_t last_complete_version = 3;
    // The bytes of all versions, and of complete ones not held here.
    std::uint64_t versions_size = 100;
    std::uint64_t unsynchronized_size = 0;
    // The bytes held here, when not all but the unsynchronized ones (a
    // version another member is still uploading is neither).
    std::optional<std::uint64_t> held_size;
    std::uint32_t flag_colour = 0;
    bool hidden = false;
    const char* name = "report.pdf";
};

inline void FillInfo(vellumcrest_object_info& info, std::int64_t id, const DocumentFacts& facts)
{
    info.clear();
    info.object_id = static_cast<std::uint64_t>(id);
    info.presence_flags = vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary |
                          vellumcrest_object_info::kPrivateData | vellumcrest_object_info::kHeaderObject;
    info.is_locked = facts.locked_locally || facts.locked_remotely;
    info.is_locked_locally = facts.locked_locally;
    info.is_locked_remotely = facts.locked_remotely;
    info.is_synchronizing = facts.synchronizing;
    info.is_uploading = facts.uploading;
    info.is_unsynchronized = facts.unsynchronized;
    info.has_incomplete_version = facts.incomplete_version;
    info.last_complete_version_id = facts.last_complete_version;
    info.versions_size = facts.versions_size;
    info.unsynchronized_versions_size = facts.unsynchronized_size;
    const std::uint64_t held = facts.held_size.value_or(facts.versions_size - facts.unsynchronized_size);
    info.transfer_fraction =
        facts.versions_size == 0 ? 0.0 : static_cast<double>(held) / static_cast<double>(facts.versions_size);
    if (facts.flag_colour != 0 || facts.hidden) {
        auto private_data = std::make_unique<VellumcrestDocumentPrivateData>();
        private_data->FlagColour = facts.flag_colour;
        private_data->Hidden = facts.hidden;
        info.private_data_object = std::move(private_data);
    }
    auto header = std::make_unique<VellumcrestDocument>();
    header->SetDocumentName(facts.name);
    info.header_object = std::move(header);
}

// The word with the bits of the codes.
inline std::uint64_t Word(std::initializer_list<DocCommand> codes)
{
    std::uint64_t word = 0;
    for (const DocCommand code : codes)
        word |= CommandBit(code);
    return word;
}

// The commands of a word by code, for readable failures.
inline std::string CodesOf(std::uint64_t word)
{
    std::string text;
    for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code)
        if (CommandBitOrNone(code) >= 0 && (word & (std::uint64_t{1} << CommandBitOrNone(code))) != 0)
            text += std::to_string(code) + " ";
    return text;
}

// The permission questions the enabling asks of each document.
inline const char* const kDocumentPermissions[] = {"has_object_permissions_0x1c0", "can_lock_object",
                                                   "can_modify_object_metadata"};

class EnablingFixture : public ::testing::Test, public CentralFixture
{
public:
    EnablingFixture()
    {
        harness.frame.data_directory = harness.data_folder.path() + "/data/";
        doc.SetDocState(&state);
    }
    ~EnablingFixture() { doc.SetDocState(nullptr); }

    // A document the engine knows, with every ordinary permission granted.
    void Know(std::int64_t id, bool with_permissions = true)
    {
        harness.engine.script.known_objects.insert(id);
        if (with_permissions)
            for (const char* question : kDocumentPermissions)
                harness.engine.script.permissions.insert({question, id});
    }
    void Grant(const char* question, std::int64_t id)
    {
        harness.engine.script.permissions.insert({question, id});
    }

    // Computes the word of the document and answers it.
    std::uint64_t WordOf(std::int64_t id, const DocumentFacts& facts)
    {
        vellumcrest_object_info info;
        FillInfo(info, id, facts);
        doc.ComputeCommandEnableWord(info);
        std::uint64_t word = 0;
        for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code)
            if (CommandBitOrNone(code) >= 0 && doc.IsCommandEnabledForDocument(id, code))
                word |= std::uint64_t{1} << CommandBitOrNone(code);
        return word;
    }

    FilterTreeFixture tree;
    vc::shell::MainFrameFolderSession session{harness.frame};
    vc::shell::LocalFolders folders{{session, documents, harness.secure_deleter,
                                     harness.secure_delete_dialogs, harness.prompter, harness.waits}};
    ScriptedDocumentDialogs dialogs;
    ScriptedWorkFileChecker checker;
    SelectionPaneView pane;
    CDocState state;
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
                       [this] { return &tree.view.FolderTree(); },
                       [this]() -> DocumentPaneView* { return &pane; },
                       [this] { return &tree.view; },
                       nullptr,
                       {}}};
};

} // namespace vc::test::doc_enabling_fixture
