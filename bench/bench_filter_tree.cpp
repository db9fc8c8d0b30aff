// The filter tree as the register of filter membership, beside plain
// references:
//   folders    the 2,000 folders (up to five deep) made through
//              RegisterFolderPath, and through a bound CFolderTree alone (no
//              folder ids); reference: one plain QTreeWidget given the same
//              folders
//   documents  50,000 documents put into those folders through AddPath
//              (no reference: the membership and the folder ids are the
//              register's own)
//   bulk       ten document filters filled with AddObjIDsToFilter (25,000
//              ids each, every id sent twice); reference: the same ids
//              merged into sorted std::vectors
//   questions  100,000 membership questions (fixed filters and folders);
//              reference: std::binary_search in the sorted vectors
//   removal    every document removed from all its filters (folders go as
//              they empty); reference: std::lower_bound and erase in the
//              vectors
// and how many labels an unchanged UpdateObjectCounts rewrites (goal: none).
// Figures in milliseconds, the best of three runs.
#include "support/stopwatch.h"
#include "ui/shell/filter_tree/client_window_probe.h"
#include "ui/shell/filter_tree/filter_tree_host.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using vc::test::Stopwatch;

// Draws one workload from a fixed seed and runs it through the filter tree and through plain
// containers, so both sides do the same work on the same ids. RunTree and RunReference go through
// their stages in a fixed order, since the questions need the filled filters and the removal
// empties them. Both keep their best times in a Figures of their own across the runs, which main
// prints side by side. The exit status depends on the answer counts and the label writes, not on
// the times.
constexpr int kDocuments = 50000;
constexpr int kFolders = 2000;
constexpr int kMaxDepth = 5;
constexpr int kFilters = 10;
constexpr int kIdsPerFilter = 25000;
constexpr int kQuestions = 100000;
constexpr int kRuns = 3;

// Answers the view's queries with fixed values and ignores its requests. The active filter, 101,
// is also the first one the workload fills. GetUserOptions hands out a reference to a member, so
// the host has to outlive whatever keeps that reference.
class QuietHost : public vc::shell::FilterTreeHost
{
public:
    const COptions& GetUserOptions() override { return options_; }
    vc::shell::AreaType GetActiveType() const override { return vc::shell::AreaType::Documents; }
    std::uint32_t GetFilter() const override { return 101; }
    void SetFilter(std::uint32_t) override {}
    void MoveFolderToFolder(const QStringList&, const QStringList&) override {}
    void OnDropDocumentsOnWindow(const QPoint&) override {}

private:
    COptions options_;
};

class NoClients : public vc::shell::ClientWindowProbe
{
public:
    bool IsClientWindowAtPoint(const QPoint&) const override { return false; }
};

// Parallel lists: parent goes with folders, folder_of with documents, and filter_ids with filters.
// A parent of -1 marks a top-level folder; otherwise it is the index of an earlier folder, so
// going through the list in order meets parents before their children.
struct Workload
{
    std::vector<QStringList> folders;
    std::vector<int> parent;
    std::vector<std::int64_t> documents;
    std::vector<int> folder_of;
    std::vector<std::uint32_t> filters;
    std::vector<ObjectIds> filter_ids;
    std::vector<std::pair<std::int64_t, int>> questions; // document, filter index (-1: its folder)
};

Workload MakeWorkload()
{
    // The constant seed gives the same sequence on each start of the program, so figures from
    // separate starts are for the same workload.
    std::mt19937_64 random(54);
    Workload w;
    for (int i = 0; i < kFolders; ++i) {
        int parent = -1;
        // The first 20 folders are top level. Later ones draw an earlier folder until its path has
        // fewer than five names, which keeps the child within five; the loop can end because the
        // top-level folders qualify.
        if (i >= 20) {
            do
                parent = static_cast<int>(random() % static_cast<std::uint64_t>(i));
            while (w.folders[static_cast<std::size_t>(parent)].size() >= kMaxDepth);
        }
        // The parent's whole path is copied and the folder's own name added: folder 25 under
        // top-level folder 3 becomes "Folder 3", "Folder 25".
        QStringList path = parent < 0 ? QStringList{} : w.folders[static_cast<std::size_t>(parent)];
        path.append(QStringLiteral("Folder %1").arg(i));
        w.folders.push_back(path);
        w.parent.push_back(parent);
    }
    for (int i = 0; i < kDocuments; ++i) {
        // The full 64-bit draw is reinterpreted as signed, so about half of the ids are negative.
        w.documents.push_back(static_cast<std::int64_t>(random()));
        w.folder_of.push_back(static_cast<int>(random() % kFolders));
    }
    for (int f = 0; f < kFilters; ++f) {
        w.filters.push_back(static_cast<std::uint32_t>(101 + f));
        ObjectIds ids;
        // The draws are independent, so one document can come up several times within a filter
        // even before the list is doubled.
        for (int i = 0; i < kIdsPerFilter; ++i)
            ids.push_back(w.documents[random() % kDocuments]);
        ids.insert(ids.end(), ids.begin(), ids.end());
        w.filter_ids.push_back(std::move(ids));
    }
    // The remainder runs from 0 to 10, so subtracting 1 gives -1 for the document's own folder or
    // a filter index from 0 to 9. About one question in eleven is about a folder, and its answer
    // should be yes.
    for (int q = 0; q < kQuestions; ++q)
        w.questions.emplace_back(w.documents[random() % kDocuments],
                                 static_cast<int>(random() % (kFilters + 1)) - 1);
    return w;
}

// The times start at a huge value so that the first measurement replaces them. RunReference alone
// sets folder_tree_fill, and RunTree alone sets documents and unchanged_label_writes. The two
// counts are overwritten by each run, so they describe the last one.
struct Figures
{
    double fill = 1e9;
    double folder_tree_fill = 1e9;
    double documents = 1e9;
    double bulk = 1e9;
    double questions = 1e9;
    double removal = 1e9;
    std::size_t answers = 0;
    std::size_t unchanged_label_writes = 0;
};

void Best(double& best, double value)
{
    best = std::min(best, value);
}

void RunTree(const Workload& w, Figures& figures)
{
    // The host and the probe are declared before the view, so they are destroyed after it.
    QuietHost host;
    NoClients probe;
    vc::shell::CHostTreeView view(host, probe, nullptr);
    view.Initialize();
    view.AddAllFilters();
    view.UpdateFilters();

    Stopwatch watch;
    for (const QStringList& folder : w.folders)
        view.RegisterFolderPath(folder);
    Best(figures.fill, watch.milliseconds());

    watch.restart();
    std::vector<std::uint32_t> folder_ids(w.documents.size());
    // The ids returned here are needed later, to put the questions about folders to the register.
    for (std::size_t i = 0; i < w.documents.size(); ++i)
        folder_ids[i] =
            view.AddPath(w.documents[i], false, w.folders[static_cast<std::size_t>(w.folder_of[i])]);
    Best(figures.documents, watch.milliseconds());

    watch.restart();
    for (int f = 0; f < kFilters; ++f)
        view.AddObjIDsToFilter(w.filter_ids[static_cast<std::size_t>(f)],
                               w.filters[static_cast<std::size_t>(f)], false);
    Best(figures.bulk, watch.milliseconds());

    // The first call brings the labels up to date after the fills. Nothing changes before the
    // second, so the difference in the write counter is what that call rewrote needlessly.
    view.UpdateObjectCounts();
    const std::size_t writes = view.LabelWrites();
    view.UpdateObjectCounts();
    figures.unchanged_label_writes = view.LabelWrites() - writes;

    std::unordered_map<std::int64_t, std::uint32_t> folder_of_document;
    for (std::size_t i = 0; i < w.documents.size(); ++i)
        folder_of_document[w.documents[i]] = folder_ids[i];
    std::vector<std::uint32_t> asked;
    asked.reserve(w.questions.size());
    // Questions are turned into filter ids before the clock starts, leaving just the membership
    // calls in the timed loop. Index 3 becomes filter 104; -1 becomes the id of the document's
    // folder.
    for (const auto& [document, filter] : w.questions)
        asked.push_back(filter < 0 ? folder_of_document[document]
                                   : w.filters[static_cast<std::size_t>(filter)]);
    watch.restart();
    std::size_t answers = 0;
    for (std::size_t q = 0; q < w.questions.size(); ++q)
        answers += view.IsObjIDInFilter(w.questions[q].first, asked[q]) ? 1 : 0;
    Best(figures.questions, watch.milliseconds());
    figures.answers = answers;

    watch.restart();
    for (const std::int64_t document : w.documents)
        view.RemoveObjIDfromAllFilters(document, true);
    Best(figures.removal, watch.milliseconds());
    // Leftover folders are reported on standard error but do not change the exit status.
    if (!view.FolderTree().children().empty())
        std::fprintf(stderr, "folders left after removing every document\n");
}

void RunReference(const Workload& w, Figures& figures)
{
    Stopwatch watch;
    {
        QTreeWidget plain;
        std::vector<QTreeWidgetItem*> items;
        items.reserve(w.folders.size());
        for (std::size_t i = 0; i < w.folders.size(); ++i) {
            const int parent = w.parent[i];
            // The parent's item already exists, because parent indices are smaller than the
            // child's. The widget owns the items and frees them at the end of the block, after the
            // time is taken.
            QTreeWidgetItem* item = parent < 0 ? new QTreeWidgetItem(&plain, QStringList(w.folders[i].last()))
                                               : new QTreeWidgetItem(items[static_cast<std::size_t>(parent)],
                                                                     QStringList(w.folders[i].last()));
            items.push_back(item);
        }
        Best(figures.fill, watch.milliseconds());
    }

    {
        QTreeWidget bound;
        CFolderTree tree(&bound);
        // Restarting here keeps the making of the widget and its tree out of the figure.
        watch.restart();
        for (const QStringList& folder : w.folders)
            tree.AddPath(folder);
        Best(figures.folder_tree_fill, watch.milliseconds());
    }

    std::vector<ObjectIds> filters(kFilters);
    std::vector<ObjectIds> folders(kFolders);
    // The folder lists are filled and sorted outside the timing; they serve the questions and the
    // removal.
    for (std::size_t i = 0; i < w.documents.size(); ++i)
        folders[static_cast<std::size_t>(w.folder_of[i])].push_back(w.documents[i]);
    for (ObjectIds& ids : folders)
        std::sort(ids.begin(), ids.end());
    watch.restart();
    for (int f = 0; f < kFilters; ++f) {
        // A copy is sorted because the workload is shared by both sides and by later runs.
        ObjectIds incoming = w.filter_ids[static_cast<std::size_t>(f)];
        std::sort(incoming.begin(), incoming.end());
        // unique drops neighbouring equals only, hence the sort before it: 7, 3, 7, 3 becomes 3,
        // 3, 7, 7 and then 3, 7. set_union needs both of its inputs sorted as well.
        incoming.erase(std::unique(incoming.begin(), incoming.end()), incoming.end());
        ObjectIds merged;
        std::set_union(filters[static_cast<std::size_t>(f)].begin(),
                       filters[static_cast<std::size_t>(f)].end(), incoming.begin(), incoming.end(),
                       std::back_inserter(merged));
        filters[static_cast<std::size_t>(f)].swap(merged);
    }
    Best(figures.bulk, watch.milliseconds());

    std::unordered_map<std::int64_t, int> folder_of_document;
    for (std::size_t i = 0; i < w.documents.size(); ++i)
        folder_of_document[w.documents[i]] = w.folder_of[i];
    std::vector<const ObjectIds*> asked;
    asked.reserve(w.questions.size());
    // The pointers stay valid because neither outer vector is resized after this point.
    for (const auto& [document, filter] : w.questions)
        asked.push_back(filter < 0 ? &folders[static_cast<std::size_t>(folder_of_document[document])]
                                   : &filters[static_cast<std::size_t>(filter)]);
    watch.restart();
    std::size_t answers = 0;
    for (std::size_t q = 0; q < w.questions.size(); ++q)
        answers += std::binary_search(asked[q]->begin(), asked[q]->end(), w.questions[q].first) ? 1 : 0;
    Best(figures.questions, watch.milliseconds());
    figures.answers = answers;

    watch.restart();
    // lower_bound finds the first id not below the wanted one, which may be a larger id or the
    // end, so an absent id leaves the list alone. Erasing in place keeps the order that the next
    // search needs.
    const auto erase = [](ObjectIds& ids, std::int64_t id) {
        const auto found = std::lower_bound(ids.begin(), ids.end(), id);
        if (found != ids.end() && *found == id)
            ids.erase(found);
    };
    // A document can be in several of the ten filters, so each is searched, but it has just one
    // folder.
    for (std::size_t i = 0; i < w.documents.size(); ++i) {
        for (ObjectIds& ids : filters)
            erase(ids, w.documents[i]);
        erase(folders[static_cast<std::size_t>(w.folder_of[i])], w.documents[i]);
    }
    Best(figures.removal, watch.milliseconds());
}

// The ratio is the tree's time over the reference's, so x2.00 means the tree took twice as long.
void Print(const char* what, double tree, double reference)
{
    std::printf("    %-46s %9.1f ms   reference %9.1f ms   (x%.2f)\n", what, tree, reference,
                tree / reference);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is made, so the default must be set first;
    // a platform chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Workload workload = MakeWorkload();
    Figures tree;
    Figures reference;
    for (int run = 0; run < kRuns; ++run) {
        RunTree(workload, tree);
        RunReference(workload, reference);
    }
    std::printf("filter tree: %d documents in %d folders, %d filters, %d questions (best of %d)\n",
                kDocuments, kFolders, kFilters, kQuestions, kRuns);
    Print("folders through RegisterFolderPath / plain", tree.fill, reference.fill);
    // The time for CFolderTree alone was taken in RunReference, so both figures come from the
    // reference side.
    Print("folders through CFolderTree alone / plain", reference.folder_tree_fill, reference.fill);
    std::printf("    %-46s %9.1f ms   (%.2f us each)\n", "documents through AddPath", tree.documents,
                tree.documents * 1000.0 / kDocuments);
    Print("bulk AddObjIDsToFilter / sorted vectors", tree.bulk, reference.bulk);
    Print("membership questions / binary_search", tree.questions, reference.questions);
    Print("removal from all filters / vector erase", tree.removal, reference.removal);
    std::printf("    answers agree: %s\n", tree.answers == reference.answers ? "yes" : "NO");
    std::printf("    labels rewritten by an unchanged UpdateObjectCounts: %zu\n",
                tree.unchanged_label_writes);
    // Status 0 needs equal counts of yes answers on both sides and no label rewritten; slow times
    // do not fail the run.
    return tree.answers == reference.answers && tree.unchanged_label_writes == 0 ? 0 : 1;
}
