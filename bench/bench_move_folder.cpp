// A folder move over a real local database (5,000 documents in 200 folders
// by default, an offline session): the documents are stored locked, as after
// the lock the move takes first, so the figure is the work after OK in the
// folder prompt: each document's header and metadata fetched, its new path
// and unique id made, the duplicate check and one metadata change queued per
// folder. Beside it the floor of the same get_object_info calls (header and
// metadata) and make_object_unique_id calls. Prints the best of three and
// the ratio. Options: --documents N --folders N.
#include "bench_local_documents.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/state/doc_state.h"
#include "ui/shell/actions/action_pump.h"

#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using vc::bench::require;
using vc::bench::local_documents::DocumentParts;
using vc::test::Stopwatch;

constexpr int kRounds = 3;
constexpr std::uint32_t kHeaderAndMetadata =
    vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kMetadataObject;

// The list the move never reads: the ids come with the call.
class EmptyPane final : public DocumentPaneView
{
public:
    void EmptyList() override {}
    void FillRow(const DocumentRowData&) override {}
    void DeleteRow(std::int64_t) override {}
    int FindRow(std::int64_t) const override { return -1; }
    int RowCount() const override { return 0; }
    void Redisplay() override {}
    void EnsureObjectVisible(std::int64_t) override {}
    void GetSelectedObjectIDs(Ids& ids) const override { ids.clear(); }
    std::int64_t GetSelectedRowUserData() const override { return 0; }
    int SelectedCount() const override { return 0; }
    void SelectRows(const Ids&) override {}
    std::optional<std::uint64_t> SelectionGeneration() const override { return 0; }
    void FillUserChoiceCombo() override {}
    int SearchPanelHeight() const override { return 0; }
    void ShowSearchPanel() override {}
    void HideSearchPanel() override {}
};

// The folder prompt answered OK with the destination; the clock starts as
// it closes.
class MovePromptAnsweredOk final : public CancellingDocumentDialogs
{
public:
    explicit MovePromptAnsweredOk(Prompter& prompter) : CancellingDocumentDialogs(prompter) {}
    int MoveDocuments(QWidget*, const FolderTreeNode&, QStringList& path, bool moving_folder) override
    {
        require(moving_folder, "the folder prompt");
        path = destination;
        ++shown;
        after_ok.restart();
        return kIdOk;
    }

    QStringList destination;
    int shown = 0;
    Stopwatch after_ok;
};

struct Layout
{
    std::int64_t documents = 5000;
    std::int64_t folders = 200;

    // Documents filed folder by folder below Projects.
    std::vector<std::string> FoldersOf(std::uint64_t id) const
    {
        const std::int64_t per_folder = std::max<std::int64_t>(1, documents / folders);
        const std::int64_t folder = std::min(folders - 1, (static_cast<std::int64_t>(id) - 1) / per_folder);
        return {"Projects", "team " + std::to_string(folder)};
    }
    void Make(std::uint64_t id, DocumentParts& parts) const
    {
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName("document " + std::to_string(id) + ".txt");
        header->SetPathFolders(FoldersOf(id));
        parts.header = std::move(header);
        parts.metadata = std::make_unique<VellumcrestDocumentMetadata>();
        parts.locked = true;
    }
};

// The local database holds no office data, so the engine has no security
// level to hash unique ids with: this port hashes them at the lowest level,
// as the engine does once it has read the office's.
class UniqueIdsAtLowestLevel final : public vc::shell::ClientEngine
{
public:
    using ClientEngine::ClientEngine;
    bool make_object_unique_id(vellumcrest_object_unique_id& unique_id,
                               const std::vector<std::string>& text_parts) override
    {
        unique_id.calculate(0, keys_.crypto, text_parts);
        return true;
    }

private:
    vc::test::KeySession keys_;
};

DocInterfacePorts WithEngine(const DocInterfacePorts& ports, vc::shell::EnginePort& engine)
{
    return {engine,
            ports.central,
            ports.frame,
            ports.folders,
            ports.prompter,
            ports.waits,
            ports.clock,
            ports.launcher,
            ports.dialogs,
            ports.work_file_checker,
            ports.folder_tree,
            ports.view,
            ports.filter_tree,
            ports.dialog_parent,
            ports.update_unread_indicator};
}

struct MoveSession
{
    explicit MoveSession(const std::string& base) : offline(base)
    {
        offline.harness.frame.SetOnline();
        offline.central.Pump().Start();
        doc.SetDocState(&state);
    }
    ~MoveSession() { doc.SetDocState(nullptr); }
    MoveSession(const MoveSession&) = delete;
    MoveSession& operator=(const MoveSession&) = delete;

    vc::bench::local_documents::OfflineDocumentSession offline;
    UniqueIdsAtLowestLevel engine{offline.engine_client};
    EmptyPane pane;
    CDocState state;
    MovePromptAnsweredOk prompt{offline.harness.prompter};
    CDocInterface doc{
        WithEngine(offline.Ports([this]() -> DocumentPaneView* { return &pane; }, {}, &prompt), engine)};
};

// The floor: each document's header and metadata fetched and its unique id
// under the new folders made, nothing else.
double FloorPass(vc::shell::EnginePort& engine, const std::vector<std::int64_t>& ids,
                 const std::vector<std::string>& destination)
{
    Stopwatch watch;
    std::size_t made = 0;
    for (const std::int64_t id : ids) {
        vellumcrest_object_info info;
        if (!engine.get_object_info(id, kHeaderAndMetadata, info))
            continue;
        const auto* header = static_cast<const VellumcrestDocument*>(info.header_object.get());
        std::vector<std::string> folders = destination;
        const std::vector<std::string> old_folders = header->GetPathFolders();
        folders.insert(folders.end(), old_folders.begin() + 1, old_folders.end());
        std::vector<std::string> key;
        VellumcrestDocument::BuildUniqueIDFolders(header->GetDocumentName(), folders, key);
        vellumcrest_object_unique_id unique_id;
        made += engine.make_object_unique_id(unique_id, key) ? 1 : 0;
    }
    const double ms = watch.milliseconds();
    require(made == ids.size(), "every unique id made");
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    vellumcrest_engine_init();
    Layout layout;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--documents") == 0)
            layout.documents = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--folders") == 0)
            layout.folders = std::atoi(argv[i + 1]);
    }
    require(layout.documents > 0 && layout.folders > 0 && layout.folders <= layout.documents, "the layout");
    const std::string base = std::filesystem::temp_directory_path().string() + "/bench_move_folder_" +
                             std::to_string(getpid()) + "/";
    std::filesystem::create_directories(base);
    Stopwatch setup;
    {
        vc::bench::local_documents::LocalDocumentStore store(base);
        store.Write(1, static_cast<std::uint64_t>(layout.documents),
                    [&](std::uint64_t id, DocumentParts& parts) { layout.Make(id, parts); });
    }
    std::printf("%lld documents in %lld folders written in %.1f s\n",
                static_cast<long long>(layout.documents), static_cast<long long>(layout.folders),
                setup.seconds());

    {
        MoveSession session(base);
        std::vector<std::int64_t> ids;
        for (std::int64_t id = 1; id <= layout.documents; ++id)
            ids.push_back(id);
        // Locked for the move; released by the changes.
        const std::vector<bool> locked_before(ids.size(), false);
        const QStringList source{QStringLiteral("Projects")};
        const std::vector<std::string> destination{"Archive", "Projects"};
        session.prompt.destination = {QStringLiteral("Archive"), QStringLiteral("Projects")};
        vc::shell::ActionPump& pump = session.offline.central.Pump();

        FloorPass(session.engine, ids, destination);
        double floor_ms = 1e300;
        double move_ms = 1e300;
        double whole_ms = 1e300;
        for (int round = 0; round < kRounds; ++round) {
            floor_ms = std::min(floor_ms, FloorPass(session.engine, ids, destination));
            Stopwatch whole;
            require(session.doc.MoveDocuments(ids, &locked_before, {}, &source), "the move queued");
            move_ms = std::min(move_ms, session.prompt.after_ok.milliseconds());
            whole_ms = std::min(whole_ms, whole.milliseconds());
            require(session.prompt.shown == round + 1, "the folder prompt shown once");
            require(pump.Queue().Count() == static_cast<std::size_t>(layout.folders),
                    "one metadata change per folder");
            pump.Queue().RemoveAll();
        }
        std::printf("%-58s %9.1f ms  %9.1f ms  %5.2fx  (%s)\n",
                    "folder move after OK / fetch and unique id floor", move_ms, floor_ms, move_ms / floor_ms,
                    "target within 1.5x");
        std::printf("%-58s %9.1f ms\n", "  (the whole call, the lock checks before the prompt too)",
                    whole_ms);
    }
    std::filesystem::remove_all(base);
    return 0;
}
