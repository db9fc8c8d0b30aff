// The documents controller's command enabling over a real local database
// (20,000 documents by default, an offline session): computing each
// document's enable word as the list does when it fills its rows (the object
// information fetched, then the word), beside the floor of the same
// get_object_info calls with the same mask; then Select All and one enabling
// pass of the document toolbar's commands and of a menu opening (every code
// 15 to 61), beside a plain loop answering the same codes from a vector of
// the same words. Prints the best of three and the ratios.
// Options: --documents N.
#include "bench_local_documents.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"
#include "support/test_front_end.h"
#include "ui/documents/controller/doc_command.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/state/doc_state.h"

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
using vc::test::Stopwatch;
namespace front = vc::test::front;

// What the list's fill asks for each row's word.
constexpr std::uint32_t kWordMask = vellumcrest_object_info::kLock |
                                    vellumcrest_object_info::kVersionSummary |
                                    vellumcrest_object_info::kPrivateData;
// The document buttons of the main toolbar: Import, Edit, View, Work with
// Latest, Check Out, Check In, Explore Work Folder, Search.
constexpr int kToolbarCodes[] = {17, 23, 30, 19, 43, 44, 58, 61};

// Every row listed; the selection as Select All leaves it. Like the real
// pane it tells when the selection may have changed: on every SelectRows.
class ListedPane final : public DocumentPaneView
{
public:
    void EmptyList() override {}
    void FillRow(const DocumentRowData&) override {}
    void DeleteRow(std::int64_t) override {}
    int FindRow(std::int64_t) const override { return -1; }
    int RowCount() const override { return static_cast<int>(rows.size()); }
    void Redisplay() override {}
    void EnsureObjectVisible(std::int64_t) override {}
    void GetSelectedObjectIDs(Ids& ids) const override { ids = selected; }
    std::int64_t GetSelectedRowUserData() const override { return selected.empty() ? 0 : selected.front(); }
    int SelectedCount() const override { return static_cast<int>(selected.size()); }
    void SelectRows(const Ids& ids) override
    {
        selected = ids;
        ++generation;
    }
    std::optional<std::uint64_t> SelectionGeneration() const override { return generation; }
    void FillUserChoiceCombo() override {}
    int SearchPanelHeight() const override { return 0; }
    void ShowSearchPanel() override {}
    void HideSearchPanel() override {}

    Ids rows;
    Ids selected;
    std::uint64_t generation = 0;
};

// The documents as the enabling bench has always stored them: a one-text
// header and metadata, no private data.
void write_documents(vc::bench::local_documents::LocalDocumentStore& store, int documents)
{
    store.Write(1, static_cast<std::uint64_t>(documents),
                [](std::uint64_t id, vc::bench::local_documents::DocumentParts& parts) {
                    parts.header = std::make_unique<front::Header>("document " + std::to_string(id));
                    parts.metadata = std::make_unique<front::Metadata>("summary");
                });
}

struct Bench
{
    explicit Bench(const std::string& base) : session(base)
    {
        doc.SetDocState(&state);
        doc.SetActive(true);
    }
    ~Bench() { doc.SetDocState(nullptr); }

    vc::bench::local_documents::OfflineDocumentSession session;
    vc::shell::ClientEngine& client = session.client;
    ListedPane pane;
    CDocState state;
    CDocInterface doc{session.Ports([this]() -> DocumentPaneView* { return &pane; }, {})};
};

// The reference: the same codes answered from a vector of the words, by the
// same kinds of rule (offline, the list active, no filter tree).
bool PlainAnswer(int code, const std::vector<std::uint64_t>& words, std::size_t count)
{
    const auto any = [&](int c) {
        const std::uint64_t bit = std::uint64_t{1} << CommandBitOrNone(c);
        return std::any_of(words.begin(), words.end(), [bit](std::uint64_t w) { return (w & bit) != 0; });
    };
    const auto all = [&](int c) {
        const std::uint64_t bit = std::uint64_t{1} << CommandBitOrNone(c);
        return std::all_of(words.begin(), words.end(), [bit](std::uint64_t w) { return (w & bit) != 0; });
    };
    switch (code) {
    case 19:
    case 21:
    case 26:
    case 39:
    case 50:
    case 33:
    case 34:
    case 36:
    case 42:
    case 59:
        return count > 0 && any(code);
    case 22:
    case 58:
    case 54:
        return true;
    case 23:
    case 25:
    case 27:
    case 28:
    case 29:
    case 30:
    case 40:
    case 41:
    case 47:
    case 57:
        return count == 1 && all(code);
    case 24:
    case 60:
        return count == 1;
    case 53:
        return false;
    case 61:
        return true;
    default:
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    vellumcrest_engine_init();
    int documents = 20000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--documents") == 0)
            documents = std::atoi(argv[i + 1]);
    const std::string base = std::filesystem::temp_directory_path().string() + "/bench_document_enabling_" +
                             std::to_string(getpid()) + "/";
    std::filesystem::create_directories(base);
    Stopwatch setup;
    {
        vc::bench::local_documents::LocalDocumentStore store(base);
        write_documents(store, documents);
    }
    std::printf("%d documents written in %.1f s\n", documents, setup.seconds());

    {
        Bench bench(base);
        DocumentPaneView::Ids ids;
        for (int id = 1; id <= documents; ++id)
            ids.push_back(id);
        bench.pane.rows = ids;

        // The words, as the list's fill computes them; beside the fetches alone.
        const auto fetch_pass = [&] {
            int answered = 0;
            for (const std::int64_t id : ids) {
                vellumcrest_object_info info;
                answered += bench.client.get_object_info(id, kWordMask, info) ? 1 : 0;
            }
            return answered;
        };
        const auto word_pass = [&] {
            int answered = 0;
            for (const std::int64_t id : ids) {
                vellumcrest_object_info info;
                if (bench.client.get_object_info(id, kWordMask, info)) {
                    bench.doc.ComputeCommandEnableWord(info);
                    ++answered;
                }
            }
            return answered;
        };
        require(fetch_pass() == documents, "every document answers");
        double words_ms = 1e300;
        double fetch_ms = 1e300;
        for (int round = 0; round < 3; ++round) {
            Stopwatch watch;
            require(word_pass() == documents, "every word computed");
            words_ms = std::min(words_ms, watch.milliseconds());
            watch.restart();
            require(fetch_pass() == documents, "every document answers");
            fetch_ms = std::min(fetch_ms, watch.milliseconds());
        }

        // Select All, then the toolbar's and a menu's enabling.
        std::vector<std::uint64_t> words;
        for (const std::int64_t id : ids) {
            std::uint64_t word = 0;
            for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code)
                if (CommandBitOrNone(code) >= 0 && bench.doc.IsCommandEnabledForDocument(id, code))
                    word |= std::uint64_t{1} << CommandBitOrNone(code);
            words.push_back(word);
        }
        int enabled = 0;
        int plain_enabled = 0;
        const auto enabling_pass = [&] {
            bench.pane.SelectRows(ids);
            enabled = 0;
            for (const int code : kToolbarCodes)
                enabled += bench.doc.IsCommandEnabled(code) ? 1 : 0;
            for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code)
                enabled += bench.doc.IsCommandEnabled(code) ? 1 : 0;
        };
        std::vector<std::int64_t> plain_selection;
        const auto plain_pass = [&] {
            plain_selection = ids;
            plain_enabled = 0;
            for (const int code : kToolbarCodes)
                plain_enabled += PlainAnswer(code, words, plain_selection.size()) ? 1 : 0;
            for (int code = kFirstDocCommand; code <= kLastDocCommand; ++code)
                plain_enabled += PlainAnswer(code, words, plain_selection.size()) ? 1 : 0;
        };
        double enabling_ms = 1e300;
        double plain_ms = 1e300;
        for (int round = 0; round < 3; ++round) {
            const double ours = vc::test::operations_per_second(0.5, enabling_pass, 1);
            const double plain = vc::test::operations_per_second(0.5, plain_pass, 1);
            enabling_ms = std::min(enabling_ms, 1000.0 / ours);
            plain_ms = std::min(plain_ms, 1000.0 / plain);
        }
        if (enabled != plain_enabled) {
            std::fprintf(stderr, "the plain loop enabled %d commands, the controller %d\n", plain_enabled,
                         enabled);
            return 1;
        }

        std::printf("%-52s %10.2f ms   floor %10.2f ms   ratio %.3f\n",
                    "words of every document (fetch + word)", words_ms, fetch_ms,
                    vc::test::ratio(words_ms, fetch_ms));
        std::printf("%-52s %10.4f ms   plain %10.4f ms   ratio %.3f\n",
                    "Select All + toolbar + menu enabling (per pass)", enabling_ms, plain_ms,
                    vc::test::ratio(enabling_ms, plain_ms));
        std::printf("commands enabled per pass: %d of %zu\n", enabled,
                    std::size(kToolbarCodes) +
                        static_cast<std::size_t>(kLastDocCommand - kFirstDocCommand + 1));
        std::printf("peak memory: %.1f MiB\n", vc::bench::peak_rss_mb());
    }
    std::filesystem::remove_all(base);
    return 0;
}
