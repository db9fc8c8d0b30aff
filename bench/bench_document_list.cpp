// The documents controller's filters and list with 20,000 documents in 500
// folders, answered by the shell's fake engine from memory (each answer
// builds the document's header and private data as the engine hands them
// out):
// - the full first fill, beside the floor of the same get_object_info calls
//   with the same parts;
// - the first fill from the cache with 100 changed documents, beside the full fill;
// - SetFilter(102) into the documents pane (its CVellumListCtrl list),
//   beside the same fetches filling a plain QStandardItemModel of 17 columns;
// - one DisplayDocument while 20,000 rows are listed, beside the same while
//   200 are listed (the same tree).
// Options: --documents N (default 20000), --folders N (default 500).
#include "bench_support.h"
#include "support/shell/shell_harness.h"
#include "support/stopwatch.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/pane/doc_view.h"
#include "ui/documents/pane/documents_pane_host.h"
#include "ui/documents/ports/unavailable_document_dialogs.h"
#include "ui/documents/state/work_file_checker.h"
#include "ui/shell/actions/document_steps.h"
#include "ui/shell/central/area_views.h"
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/client_window_probe.h"
#include "ui/shell/filter_tree/filter_tree_host.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/local_folders/folder_session.h"
#include "ui/shell/local_folders/local_folders.h"

#include <QApplication>
#include <QStandardItemModel>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vc::test::Stopwatch;

constexpr std::uint32_t kFlagged = 106;

class NoChecker final : public vc::documents::WorkFileChecker
{
public:
    int CheckWorkFiles(const std::vector<vc::documents::WorkFileToCheck>&, bool,
                       vc::documents::WorkFileCheckOutcome&) override
    {
        return kKilled;
    }
};

class QuietAreaViews final : public vc::shell::AreaViews
{
public:
    std::uint32_t CurrentFilter(vc::shell::AreaType) const override { return 0; }
    void Activate(vc::shell::AreaType, std::uint32_t) override {}
    void EnableAll(bool) override {}
};

class TreeHost final : public vc::shell::FilterTreeHost
{
public:
    const COptions& GetUserOptions() override { return options; }
    vc::shell::AreaType GetActiveType() const override { return vc::shell::AreaType::Documents; }
    std::uint32_t GetFilter() const override { return 101; }
    void SetFilter(std::uint32_t) override {}
    void MoveFolderToFolder(const QStringList&, const QStringList&) override {}
    void OnDropDocumentsOnWindow(const QPoint&) override {}
    COptions options;
};

class NoClientWindows final : public vc::shell::ClientWindowProbe
{
public:
    bool IsClientWindowAtPoint(const QPoint&) const override { return false; }
};

struct Library
{
    std::int64_t documents = 20000;
    std::int64_t folders = 500;
    // Stamps bumped for the documents changed since the cache.
    std::vector<std::uint64_t> stamps;

    bool Describe(std::int64_t id, std::uint32_t flags, vellumcrest_object_info& info) const
    {
        if (id < 1 || id > documents)
            return false;
        info.object_type = 1;
        info.timestamp = stamps[static_cast<std::size_t>(id)];
        if ((flags & vellumcrest_object_info::kHeaderObject) != 0) {
            auto header = std::make_unique<VellumcrestDocument>();
            header->SetDocumentName("document " + std::to_string(id) + ".txt");
            header->SetPathFolders({"Projects", "folder " + std::to_string(id % folders)});
            header->SetStatus(id % 3 == 0 ? "Draft" : "Final");
            info.header_object = std::move(header);
        }
        if ((flags & vellumcrest_object_info::kPrivateData) != 0) {
            auto data = std::make_unique<VellumcrestDocumentPrivateData>();
            data->LastReadVersion = 1;
            data->ShareListSeen = 5;
            // Every 100th document is flagged: 200 of 20,000.
            data->FlagColour = id % 100 == 0 ? 1 : 0;
            info.private_data_object = std::move(data);
        }
        info.last_complete_version_id = 1;
        info.last_complete_version_creator_name = "bob";
        info.share_list_timestamp = 5;
        info.share_list_modifier_name = "bob";
        info.current_user_permissions = 4095;
        info.versions_size = 1000 + static_cast<std::uint64_t>(id);
        info.modifier_name = "bob";
        info.modify_time = 1000000 + id;
        return true;
    }
};

// One session of the controller over the fake engine, its tree and its pane.
struct Session
{
    explicit Session(const Library& library)
    {
        harness.engine.script.object_info = [&library](std::int64_t id, std::uint32_t flags,
                                                       vellumcrest_object_info& info) {
            return library.Describe(id, flags, info);
        };
        std::vector<std::int64_t> ids;
        for (std::int64_t id = 1; id <= library.documents; ++id)
            ids.push_back(id);
        harness.engine.script.object_ids[1] = ids;
        tree.Initialize();
        tree.AddAllFilters();
        tree.UpdateFilters();
        pane.InitializeView();
        pane.Initialize(&pane_host);
        harness.engine.script.user_answers["user_has_null_key"] = true;
        vc::bench::require(harness.StartOnline() && central.Start(QStringLiteral("summary")), "session");
        doc.SetActive(true);
    }
    ~Session() { harness.engine.script.object_info = nullptr; }

    vc::test::ShellHarness harness;
    QuietAreaViews views;
    vc::shell::NullDocumentSteps steps;
    vc::shell::MainFrameFolderSession folder_session{harness.frame};
    vc::shell::LocalFolders folders{{folder_session, harness.documents, harness.secure_deleter,
                                     harness.secure_delete_dialogs, harness.prompter, harness.waits}};
    vc::shell::CentralInterface central{{harness.engine,
                                         harness.frame,
                                         harness.panes,
                                         views,
                                         harness.folders,
                                         harness.documents,
                                         harness.messages,
                                         harness.backup,
                                         harness.users,
                                         harness.chat,
                                         steps,
                                         harness.prompter,
                                         harness.waits,
                                         harness.secure_deleter,
                                         harness.mail,
                                         harness.window.target(),
                                         QString(),
                                         QString(),
                                         {},
                                         {},
                                         {}}};
    TreeHost tree_host;
    NoClientWindows probe;
    QWidget owner;
    vc::shell::CHostTreeView tree{tree_host, probe, &owner};
    vc::documents::NullDocumentsPaneHost pane_host;
    vc::documents::CDocView pane;
    UnavailableDocumentDialogs dialogs{harness.prompter};
    NoChecker checker;
    CDocInterface doc{{harness.engine,
                       central,
                       harness.frame,
                       folders,
                       harness.prompter,
                       harness.waits,
                       harness.clock,
                       harness.launcher,
                       dialogs,
                       checker,
                       {},
                       [this]() -> DocumentPaneView* { return &pane; },
                       [this] { return &tree; },
                       nullptr,
                       {}}};
};

// The filter memberships of the session as its end would cache them.
void CacheOf(vc::shell::CHostTreeView& tree, CDocState::CachedFilters& cache)
{
    const auto add = [&](std::uint32_t filter) {
        auto entry = std::make_unique<CDocState::CachedFilters::CachedFilterInfo>();
        entry->filter_id = filter;
        ObjectIds ids;
        tree.GetObjIDsInFilter(filter, ids, false);
        entry->object_ids.assign(ids.begin(), ids.end());
        cache.filters.push_back(std::move(entry));
    };
    for (std::uint32_t filter = 101; filter <= 111; ++filter)
        if (filter != 103 && filter != 110)
            add(filter);
    std::vector<QStringList> paths;
    tree.FolderTree().GetAllPaths(paths, true);
    for (const QStringList& path : paths) {
        std::vector<std::string> names;
        for (const QString& name : path)
            names.push_back(name.toStdString());
        cache.folder_paths.push_back(std::move(names));
        cache.folder_filter_ids.push_back(tree.GetPathID(path));
    }
    for (const std::uint32_t folder : cache.folder_filter_ids)
        add(folder);
}

void Figure(const char* what, double ms, double reference_ms, const char* target)
{
    std::printf("%-58s %9.1f ms  %9.1f ms  %5.2fx  (%s)\n", what, ms, reference_ms, ms / reference_ms,
                target);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    Library library;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--documents") == 0)
            library.documents = std::strtoll(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--folders") == 0)
            library.folders = std::strtoll(argv[i + 1], nullptr, 10);
    }
    library.stamps.resize(static_cast<std::size_t>(library.documents) + 1);
    for (std::int64_t id = 1; id <= library.documents; ++id)
        library.stamps[static_cast<std::size_t>(id)] = static_cast<std::uint64_t>(id);
    std::printf("%lld documents in %lld folders (fake engine from memory)\n%-58s %12s  %12s  ratio\n",
                static_cast<long long>(library.documents), static_cast<long long>(library.folders), "",
                "measured", "reference");

    // The full first fill, beside the floor of its fetches.
    Session full(library);
    Stopwatch watch;
    double floor_ms = 0;
    {
        watch.restart();
        for (std::int64_t id = 1; id <= library.documents; ++id) {
            vellumcrest_object_info info;
            full.harness.engine.get_object_info(id, CDocInterface::kFilterFetchMask, info);
        }
        floor_ms = watch.milliseconds();
    }
    // The session's start: the first fill from every document, then Recent shown.
    watch.restart();
    vc::bench::require(full.doc.Start({}), "the controller's start");
    const double full_ms = watch.milliseconds();
    Figure("full first fill / get_object_info floor", full_ms, floor_ms, "target within 1.5x");

    // The cache path with 100 changed documents.
    CDocState::CachedFilters cache;
    CacheOf(full.tree, cache);
    CDocState::CachedEnableWords words;
    vc::shell::DocumentsLoginSummary login;
    login.object_timestamp = 1;
    for (std::int64_t i = 0; i < 100; ++i) {
        const std::int64_t id = 1 + i * (library.documents / 100);
        login.changed_ids.push_back(id);
        library.stamps[static_cast<std::size_t>(id)] += static_cast<std::uint64_t>(library.documents);
    }
    {
        // Started over an empty list, so that the cache fills an empty tree.
        Session cached(library);
        const std::vector<std::int64_t> every = cached.harness.engine.script.object_ids[1];
        cached.harness.engine.script.object_ids[1].clear();
        vc::bench::require(cached.doc.Start({}), "the controller's start");
        cached.harness.engine.script.object_ids[1] = every;
        watch.restart();
        cached.doc.DoInitialFilterAndDisplaySequence(&cache, &words, &login);
        const double cached_ms = watch.milliseconds();
        Figure("first fill from the cache, 100 changed / full fill", cached_ms, full_ms,
               "target under 0.05x");
    }

    // SetFilter(102) into the pane, beside a plain model of 17 columns.
    watch.restart();
    full.doc.SetFilter(102, true, 101);
    const double set_filter_ms = watch.milliseconds();
    vc::bench::require(full.pane.RowCount() == library.documents, "every document listed");
    double model_ms = 0;
    {
        QStandardItemModel model;
        model.setColumnCount(17);
        watch.restart();
        ObjectIds ids;
        full.tree.GetObjIDsInFilter(102, ids, false);
        model.setRowCount(static_cast<int>(ids.size()));
        int row = 0;
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            full.harness.engine.get_object_info(id, CDocInterface::kRowFetchMask, info);
            const auto* header = static_cast<const VellumcrestDocument*>(info.header_object.get());
            model.setItem(row, 0, new QStandardItem(QString::fromStdString(header->GetDocumentName())));
            model.setItem(row, 1, new QStandardItem(QString::fromStdString(header->GetStatus())));
            model.setItem(row, 2, new QStandardItem(QString::fromStdString(header->GetFullPathText("\\"))));
            for (int column = 3; column < 17; ++column)
                model.setItem(row, column, new QStandardItem(QString::number(info.versions_size + column)));
            ++row;
        }
        model_ms = watch.milliseconds();
    }
    Figure("SetFilter(102) into the pane / QStandardItemModel", set_filter_ms, model_ms,
           "target within 1.5x");

    // One DisplayDocument with 20,000 rows listed, and with 200 (Flagged).
    const int rounds = 200;
    const std::int64_t flagged = 100;
    watch.restart();
    for (int i = 0; i < rounds; ++i)
        full.doc.DisplayDocument(flagged);
    const double many_ms = watch.milliseconds() / rounds;
    full.doc.SetFilter(kFlagged, true, 102);
    vc::bench::require(full.pane.RowCount() == library.documents / 100, "the flagged documents listed");
    watch.restart();
    for (int i = 0; i < rounds; ++i)
        full.doc.DisplayDocument(flagged);
    const double few_ms = watch.milliseconds() / rounds;
    std::printf("%-58s %9.1f us  %9.1f us  %5.2fx  (%s)\n", "one DisplayDocument, 20,000 listed / 200 listed",
                many_ms * 1000, few_ms * 1000, many_ms / few_ms, "target within 1.2x");
    return 0;
}
