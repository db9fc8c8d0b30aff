// The documents controller's filters and list over a real local database
// (20,000 documents in 500 folders by default, an offline session of the
// engine with the program's callbacks):
// - the full first fill, beside the floor of the same get_object_info calls
//   with the same parts;
// - the first fill from the cache, after 100 documents changed in the
//   database (new stamps, statuses and, for half of them, folders), beside
//   the full fill;
// - SetFilter(102) into the documents pane (its CVellumListCtrl list),
//   beside the same fetches filling a plain QStandardItemModel of 17 columns;
// - one DisplayDocument while 20,000 rows are listed, beside the same while
//   200 are listed (the same tree), for a document that did not change; and
//   one renamed row written into the pane the same way (the row moves to its
//   sorted place).
// Both fills run on fresh controllers after a pass over every document has
// warmed the database's caches; each figure is the best of three.
// Options: --documents N (default 20000), --folders N (default 500).
#include "bench_controller_parts.h"
#include "bench_local_documents.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"
#include "ui/documents/controller/doc_command.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/pane/doc_view.h"
#include "ui/documents/pane/documents_pane_host.h"
#include "ui/documents/ports/document_row_data.h"
#include "ui/documents/state/doc_state.h"
#include "ui/shell/filter_tree/client_window_probe.h"
#include "ui/shell/filter_tree/filter_tree_host.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <QApplication>
#include <QStandardItemModel>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using vc::bench::require;
using vc::bench::local_documents::DocumentParts;
using vc::bench::local_documents::LocalDocumentStore;
using vc::bench::local_documents::OfflineDocumentSession;
using vc::test::Stopwatch;

constexpr std::uint32_t kAllDocuments = 102;
constexpr std::uint32_t kFlagged = 106;
constexpr int kRounds = 3;

struct Library
{
    std::int64_t documents = 20000;
    std::int64_t folders = 500;

    // A document as the bench stores it; a changed one has another status
    // and, for every other one, the next folder.
    void Make(std::uint64_t id, bool changed, DocumentParts& parts) const
    {
        const auto n = static_cast<std::int64_t>(id);
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName("document " + std::to_string(n) + ".txt");
        const std::int64_t folder = (changed && n % 2 == 0) ? (n + 1) % folders : n % folders;
        header->SetPathFolders({"Projects", "folder " + std::to_string(folder)});
        header->SetStatus(changed ? "Reviewed" : (n % 3 == 0 ? "Draft" : "Final"));
        parts.header = std::move(header);
        parts.metadata = std::make_unique<VellumcrestDocumentMetadata>();
        auto data = std::make_unique<VellumcrestDocumentPrivateData>();
        data->LastReadVersion = 1;
        data->ShareListSeen = 5;
        // Every 100th document is flagged: 200 of 20,000.
        data->FlagColour =
            n % 100 == 0 ? VellumcrestDocumentPrivateData::kRed : VellumcrestDocumentPrivateData::kNoFlag;
        parts.private_data = std::move(data);
        if (changed)
            parts.timestamp = id + static_cast<std::uint64_t>(documents);
    }
};

// One controller with its filter tree and its pane over an offline session.
struct ListSession
{
    explicit ListSession(OfflineDocumentSession& offline)
        : doc(offline.Ports([this]() -> DocumentPaneView* { return &pane; }, [this] { return &tree; }))
    {
        tree.Initialize();
        tree.AddAllFilters();
        tree.UpdateFilters();
        pane.InitializeView();
        pane.Initialize(&pane_host);
        doc.SetDocState(&state);
        doc.SetActive(true);
    }
    ~ListSession() { doc.SetDocState(nullptr); }

    vc::bench::BenchTreeHost tree_host;
    vc::bench::NoClientWindows probe;
    QWidget owner;
    vc::shell::CHostTreeView tree{tree_host, probe, &owner};
    vc::documents::NullDocumentsPaneHost pane_host;
    vc::documents::CDocView pane;
    CDocState state;
    CDocInterface doc;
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

// The enable words of every document as the session end would cache them.
void WordsOf(CDocInterface& doc, std::int64_t documents, CDocState::CachedEnableWords& words)
{
    for (std::int64_t id = 1; id <= documents; ++id) {
        std::uint64_t word = 0;
        for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code)
            if (CommandBitOrNone(code) >= 0 && doc.IsCommandEnabledForDocument(id, code))
                word |= std::uint64_t{1} << CommandBitOrNone(code);
        words.document_ids.push_back(id);
        words.enable_words.push_back(word);
    }
}

double FetchPass(vc::shell::EnginePort& engine, std::int64_t documents, std::uint32_t mask)
{
    Stopwatch watch;
    for (std::int64_t id = 1; id <= documents; ++id) {
        vellumcrest_object_info info;
        require(engine.get_object_info(id, mask, info), "every document answers");
    }
    return watch.milliseconds();
}

// The best of three first fills, each on a fresh controller.
template <typename Fill> double BestFill(OfflineDocumentSession& offline, Fill fill)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        ListSession session(offline);
        Stopwatch watch;
        fill(session);
        best = std::min(best, watch.milliseconds());
    }
    return best;
}

void Figure(const char* what, double measured, double reference, const char* unit, const char* target)
{
    std::printf("%-58s %9.1f %s  %9.1f %s  %5.2fx  (%s)\n", what, measured, unit, reference, unit,
                measured / reference, target);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    vellumcrest_engine_init();
    Library library;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--documents") == 0)
            library.documents = std::strtoll(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--folders") == 0)
            library.folders = std::strtoll(argv[i + 1], nullptr, 10);
    }
    const auto documents = static_cast<std::uint64_t>(library.documents);
    const std::string base = std::filesystem::temp_directory_path().string() + "/bench_document_list_" +
                             std::to_string(getpid()) + "/";
    std::filesystem::create_directories(base);
    Stopwatch setup;
    LocalDocumentStore store(base);
    store.Write(1, documents,
                [&](std::uint64_t id, DocumentParts& parts) { library.Make(id, false, parts); });
    std::printf(
        "%lld documents in %lld folders written to a local database in %.1f s\n%-58s %12s  %12s  ratio\n",
        static_cast<long long>(library.documents), static_cast<long long>(library.folders), setup.seconds(),
        "", "measured", "reference");

    double full_ms = 0;
    CDocState::CachedFilters cache;
    CDocState::CachedEnableWords words;
    {
        OfflineDocumentSession offline(base);
        vc::shell::EnginePort& engine = offline.client;

        // The full first fill, beside the floor of its fetches.
        FetchPass(engine, library.documents, CDocInterface::kFilterFetchMask);
        double floor_ms = 1e300;
        for (int round = 0; round < kRounds; ++round)
            floor_ms =
                std::min(floor_ms, FetchPass(engine, library.documents, CDocInterface::kFilterFetchMask));
        full_ms = BestFill(offline, [](ListSession& session) {
            session.doc.DoInitialFilterAndDisplaySequence(nullptr, nullptr, nullptr);
        });
        Figure("full first fill / get_object_info floor", full_ms, floor_ms, "ms", "target within 1.5x");

        // The started session the list figures use (its start runs a full fill).
        ListSession full(offline);
        Stopwatch watch;
        require(full.doc.Start({}), "the controller's start");
        std::printf("%-58s %9.1f ms\n", "  (the controller's whole start, for reference)",
                    watch.milliseconds());
        CacheOf(full.tree, cache);
        WordsOf(full.doc, library.documents, words);

        // SetFilter(102) into the pane, beside a plain model of 17 columns.
        double set_filter_ms = 1e300;
        for (int round = 0; round < kRounds; ++round) {
            full.doc.SetFilter(kFlagged, true, kAllDocuments);
            watch.restart();
            full.doc.SetFilter(kAllDocuments, true, kFlagged);
            set_filter_ms = std::min(set_filter_ms, watch.milliseconds());
        }
        require(full.pane.RowCount() == library.documents, "every document listed");
        double model_ms = 1e300;
        for (int round = 0; round < kRounds; ++round) {
            QStandardItemModel model;
            model.setColumnCount(17);
            watch.restart();
            ObjectIds ids;
            full.tree.GetObjIDsInFilter(kAllDocuments, ids, false);
            model.setRowCount(static_cast<int>(ids.size()));
            int row = 0;
            for (const std::int64_t id : ids) {
                vellumcrest_object_info info;
                engine.get_object_info(id, CDocInterface::kRowFetchMask, info);
                const auto* header = static_cast<const VellumcrestDocument*>(info.header_object.get());
                model.setItem(row, 0, new QStandardItem(QString::fromStdString(header->GetDocumentName())));
                model.setItem(row, 1, new QStandardItem(QString::fromStdString(header->GetStatus())));
                model.setItem(row, 2,
                              new QStandardItem(QString::fromStdString(header->GetFullPathText("\\"))));
                for (int column = 3; column < 17; ++column)
                    model.setItem(row, column,
                                  new QStandardItem(QString::number(info.versions_size + column)));
                ++row;
            }
            model_ms = std::min(model_ms, watch.milliseconds());
        }
        Figure("SetFilter(102) into the pane / QStandardItemModel", set_filter_ms, model_ms, "ms",
               "target within 1.5x");

        // One DisplayDocument with 20,000 rows listed, and with 200 (Flagged).
        const int calls = 200;
        const std::int64_t flagged = 100;
        const auto display_pass = [&] {
            Stopwatch pass;
            for (int i = 0; i < calls; ++i)
                full.doc.DisplayDocument(flagged);
            return pass.milliseconds() * 1000.0 / calls;
        };
        double many_us = 1e300;
        for (int round = 0; round < kRounds; ++round)
            many_us = std::min(many_us, display_pass());
        full.doc.SetFilter(kFlagged, true, kAllDocuments);
        require(full.pane.RowCount() == library.documents / 100, "the flagged documents listed");
        double few_us = 1e300;
        for (int round = 0; round < kRounds; ++round)
            few_us = std::min(few_us, display_pass());
        Figure("one DisplayDocument, 20,000 listed / 200 listed", many_us, few_us, "us",
               "target within 1.2x");

        // One renamed row written into the pane (FillRow and Redisplay, as
        // DisplayDocument does after its fetch), 200 listed, then 20,000.
        const auto rename_pass = [&] {
            DocumentRowData renamed;
            renamed.object_id = flagged;
            Stopwatch pass;
            for (int i = 0; i < calls; ++i) {
                renamed.name =
                    i % 2 == 0 ? QStringLiteral("document 100 (2).txt") : QStringLiteral("document 100.txt");
                full.pane.FillRow(renamed);
                full.pane.Redisplay();
            }
            return pass.milliseconds() * 1000.0 / calls;
        };
        double renamed_few_us = 1e300;
        for (int round = 0; round < kRounds; ++round)
            renamed_few_us = std::min(renamed_few_us, rename_pass());
        full.doc.SetFilter(kAllDocuments, true, kFlagged);
        double renamed_many_us = 1e300;
        for (int round = 0; round < kRounds; ++round)
            renamed_many_us = std::min(renamed_many_us, rename_pass());
        Figure("one renamed row into the pane, 20,000 listed / 200 listed", renamed_many_us, renamed_few_us,
               "us", "no target; the same as far as it can be");
    }

    // 100 documents change in the database while no session runs.
    std::vector<std::int64_t> changed;
    for (std::int64_t i = 0; i < 100; ++i)
        changed.push_back(1 + i * (library.documents / 100));
    store.Write(std::vector<std::uint64_t>(changed.begin(), changed.end()),
                [&](std::uint64_t id, DocumentParts& parts) { library.Make(id, true, parts); });
    {
        OfflineDocumentSession offline(base);
        FetchPass(offline.client, library.documents, CDocInterface::kFilterFetchMask);
        vc::shell::LoginSummary login;
        login.object_timestamp = 1;
        login.changed_ids = changed;
        const double cached_ms = BestFill(offline, [&](ListSession& session) {
            session.doc.DoInitialFilterAndDisplaySequence(&cache, &words, &login);
        });
        Figure("first fill from the cache, 100 changed / full fill", cached_ms, full_ms, "ms",
               "target under 0.05x");
        // Offline, each cached enable word is reduced with a fetch of its
        // document's lock; the same fill without cached words shows that share.
        const CDocState::CachedEnableWords no_words;
        const double without_words_ms = BestFill(offline, [&](ListSession& session) {
            session.doc.DoInitialFilterAndDisplaySequence(&cache, &no_words, &login);
        });
        Figure("  the same without cached enable words / full fill", without_words_ms, full_ms, "ms",
               "for reference");
    }
    std::printf("peak memory: %.1f MiB\n", vc::bench::peak_rss_mb());
    std::filesystem::remove_all(base);
    return 0;
}
