// The document search over a real local database (20,000 documents by
// default, an offline session of the engine with the program's callbacks),
// beside `grep -r -l -i -F` over the same texts written as files: one
// metadata file (name, folders, description, notes, task) and one content
// file (the version's 4 KiB text) per document.
// - a metadata search (name, folder, description, notes, tasks) for a word
//   in 5 % of the documents: the first search ever (every signature is
//   verified, on all cores), warm, and the first search of a later session
//   (the verifications kept by the first), beside grep over the metadata
//   files;
// - a content search for a word in 1 % of the documents (every document's
//   version rebuilt), beside grep over the content files;
// - a user-role search (is manager, by name), which fetches the share lists;
// - the worker alone against the worker behind its dialog (offscreen; its
//   messages flowing through the event loop), for both text searches.
// Where the time goes is shown by floors measured the same way: the object
// information fetches and the version summaries alone, the rebuilds alone
// into no output, the engine's batched content search alone, and the cold
// search's extra over the warm one (the signature checks).
// Figures are the best of three (the first searches run once); grep's page
// cache is warm, as the database's is. Goals: warm metadata search within
// 10x grep over the metadata files; the first search of a later session
// within 3x the warm one; content search within 4x grep over the content
// files; the dialog adds at most 5 % to the worker.
// Options: --documents N (default 20000).
#include "bench_local_documents.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_note.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_task.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/search/doc_search_dialog.h"
#include "ui/documents/search/doc_search_filters.h"
#include "ui/documents/search/doc_search_worker.h"

#include <QApplication>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using vc::bench::require;
using vc::bench::local_documents::DocumentParts;
using vc::bench::local_documents::LocalDocumentStore;
using vc::bench::local_documents::OfflineDocumentSession;
using vc::documents::DocSearchCriteria;
using vc::documents::search::DocSearchResults;
using vc::documents::search::DocSearchWorker;
using vc::test::Stopwatch;

constexpr int kRounds = 3;
constexpr std::size_t kContentBytes = 4096;
// Words the generated texts cannot hold (their syllables have no q, x, y
// or z), stored with capitals so that the searches fold case.
constexpr const char* kMetadataWord = "Quizzlewort";
constexpr const char* kContentWord = "Zephyrquoll";
constexpr const char* kMetadataTerm = "quizzlewort";
constexpr const char* kContentTerm = "zephyrquoll";

// A small, fixed random sequence per document.
class Words
{
public:
    explicit Words(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}

    std::string Word()
    {
        static const char* const kSyllables[] = {"ba", "ce", "di", "fo", "gu", "ha", "ke", "li",
                                                 "mo", "nu", "pa", "re", "si", "to", "vu", "wa"};
        std::string word;
        const int syllables = 2 + static_cast<int>(Next() % 3);
        for (int i = 0; i < syllables; ++i)
            word += kSyllables[Next() % 16];
        return word;
    }
    // Words separated by blanks, a line break every twelve, until the length.
    std::string Text(std::size_t length)
    {
        std::string text;
        for (int count = 1; text.size() < length; ++count)
            text += Word() + (count % 12 == 0 ? "\n" : " ");
        text.resize(length);
        return text;
    }

private:
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
};

// The texts of one document, as stored and as written for grep.
struct DocumentTexts
{
    std::string name;
    std::vector<std::string> folders;
    std::string description;
    // Subject, text and author of each note.
    std::string note_subjects[2];
    std::string note_texts[2];
    std::string task_description;
    std::string task_details;
    std::string content;

    std::string MetadataFile() const
    {
        std::string file = name + "\n";
        for (const std::string& folder : folders)
            file += folder + "\n";
        file += description + "\n";
        for (int i = 0; i < 2; ++i)
            file += note_texts[i] + "\n" + note_subjects[i] + "\nowner\n";
        file += task_details + "\n" + task_description + "\nowner\nowner\n";
        return file;
    }
};

// The metadata word sits in 5 % of the documents, each time in another
// field; the content word in 1 %, in the content only.
DocumentTexts TextsOf(std::uint64_t id)
{
    Words words(id);
    DocumentTexts texts;
    const std::uint64_t slot = id % 100;
    const auto with_word = [&](std::uint64_t marked, std::string text) {
        return slot == marked ? text + " " + kMetadataWord + " " + words.Word() : text;
    };
    texts.name = with_word(83, words.Word() + " " + words.Word()) + " " + std::to_string(id) + ".txt";
    texts.folders = {"Projects", with_word(59, "area " + words.Word())};
    texts.description = with_word(47, words.Text(100));
    for (int i = 0; i < 2; ++i) {
        texts.note_subjects[i] = words.Text(30);
        texts.note_texts[i] = i == 1 ? with_word(23, words.Text(150)) : words.Text(150);
    }
    texts.task_description = words.Text(40);
    texts.task_details = with_word(11, words.Text(150));
    texts.content = words.Text(kContentBytes);
    if (slot == 61) {
        const std::string marked = std::string(" ") + kContentWord + " ";
        texts.content.replace(100 + id * 37 % 3800, marked.size(), marked);
    }
    return texts;
}

void Make(std::uint64_t id, const DocumentTexts& texts, DocumentParts& parts)
{
    auto header = std::make_unique<VellumcrestDocument>();
    header->SetDocumentName(texts.name);
    header->SetPathFolders(texts.folders);
    header->SetDescription(texts.description);
    header->SetStatus(id % 3 == 0 ? "Draft" : "Final");
    auto metadata = std::make_unique<VellumcrestDocumentMetadata>();
    metadata->SetHeader(header.get());
    for (int i = 0; i < 2; ++i) {
        auto note = std::make_unique<CNote>();
        note->Subject = texts.note_subjects[i];
        note->Text = texts.note_texts[i];
        note->Author = vc::bench::local_documents::kOwner;
        note->Time = 1000;
        metadata->AddNote(std::move(note));
    }
    auto task = std::make_unique<CTask>();
    task->Description = texts.task_description;
    task->Details = texts.task_details;
    task->AssignedBy = vc::bench::local_documents::kOwner;
    task->Recipients.push_back(vc::bench::local_documents::kOwner);
    metadata->AddTask(std::move(task));
    metadata->SetHeader(nullptr);
    parts.header = std::move(header);
    parts.metadata = std::move(metadata);
    auto data = std::make_unique<VellumcrestDocumentPrivateData>();
    data->LastReadVersion = 1;
    parts.private_data = std::move(data);
    auto version = std::make_unique<VellumcrestDocumentVersionMetadata>();
    version->Description = "first version";
    version->Size = texts.content.size();
    parts.version_metadata = std::move(version);
    parts.content = texts.content;
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    require(static_cast<bool>(file.flush()), "write a file for grep");
}

// `grep -r -l -i -F` of the word in the folder as a child process: the
// number of files it names.
std::size_t Grep(const std::string& word, const std::string& folder)
{
    int pipe_ends[2];
    require(::pipe2(pipe_ends, O_CLOEXEC) == 0, "a pipe for grep");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    std::string program = "grep";
    std::string options = "-r";
    std::string names_only = "-l";
    std::string fold = "-i";
    std::string fixed = "-F";
    std::string pattern = word;
    std::string where = folder;
    char* argv[] = {program.data(), options.data(), names_only.data(), fold.data(),
                    fixed.data(),   pattern.data(), where.data(),      nullptr};
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "grep", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    require(spawned == 0, "start grep");
    std::size_t lines = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        lines += static_cast<std::size_t>(std::count(buffer, buffer + got, '\n'));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    require(::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) <= 1, "grep");
    return lines;
}

class NoProgress : public vc::shell::SearchProgress
{
public:
    void ItemReached(std::size_t, std::size_t) override {}
    void MatchesSoFar(std::size_t) override {}
};

DocSearchCriteria MetadataSearch()
{
    DocSearchCriteria criteria;
    criteria.text_filter = true;
    criteria.in_name = criteria.in_folder = criteria.in_description = true;
    criteria.in_notes = criteria.in_tasks = true;
    criteria.text = QString::fromLatin1(kMetadataTerm);
    return criteria;
}

DocSearchCriteria ContentSearch()
{
    DocSearchCriteria criteria;
    criteria.text_filter = true;
    criteria.in_content = true;
    criteria.text = QString::fromLatin1(kContentTerm);
    return criteria;
}

DocSearchCriteria RoleSearch()
{
    DocSearchCriteria criteria;
    criteria.user_filter = true;
    criteria.role_manager = true;
    criteria.user = QStringLiteral("Owner");
    return criteria;
}

// One run of the worker on this thread, without progress; milliseconds.
double WorkerRun(vc::shell::EnginePort& engine, const DocSearchCriteria& criteria, std::size_t expected)
{
    DocSearchWorker worker(engine, criteria, vc::bench::local_documents::kOwner);
    const std::atomic<bool> no_stop{false};
    NoProgress progress;
    DocSearchResults results;
    Stopwatch watch;
    worker.Run(no_stop, progress, results);
    const double ms = watch.milliseconds();
    require(results.found_ids.size() == expected && results.skipped_by_stop == 0 &&
                results.skipped_not_downloaded == 0,
            "the worker finds what grep finds");
    return ms;
}

// Processor time of the calling thread; milliseconds.
double ThreadCpuMilliseconds()
{
    return vc::bench::thread_cpu_seconds() * 1e3;
}

struct DialogTimes
{
    double ms = 0;
    // The user-interface thread's processor time over the run: what the
    // dialog itself costs, apart from waiting for its worker and from the
    // machine's other load.
    double ui_cpu_ms = 0;
};

// One run of the dialog as the program runs it (hidden for its first
// second, then shown offscreen).
DialogTimes DialogRun(vc::shell::EnginePort& engine, const DocSearchCriteria& criteria, std::size_t expected)
{
    CDocSearchDialog dialog(engine, vc::bench::local_documents::kOwner, criteria, nullptr);
    Stopwatch watch;
    const double cpu_start = ThreadCpuMilliseconds();
    const int answer = dialog.DoModal();
    const DialogTimes times{watch.milliseconds(), ThreadCpuMilliseconds() - cpu_start};
    require(answer == kIdOk && dialog.results().found_ids.size() == expected, "the dialog's search");
    return times;
}

template <typename Run> double Best(Run run)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round)
        best = std::min(best, run());
    return best;
}

// get_object_info of every document with the mask; milliseconds.
double FetchFloor(vc::shell::EnginePort& engine, std::int64_t documents, std::uint32_t mask)
{
    Stopwatch watch;
    for (std::int64_t id = documents; id >= 1; --id) {
        vellumcrest_object_info info;
        require(engine.get_object_info(id, mask, info), "every document answers");
    }
    return watch.milliseconds();
}

// The version summaries of every document, 64 at a time; milliseconds.
double SummariesFloor(vc::shell::EnginePort& engine, std::int64_t documents)
{
    Stopwatch watch;
    for (std::int64_t last = documents; last >= 1; last -= 64) {
        std::vector<std::int64_t> ids;
        for (std::int64_t id = last; id >= 1 && id > last - 64; --id)
            ids.push_back(id);
        std::vector<vellumcrest_object_summary> summaries;
        require(engine.get_unverified_object_summaries(ids, summaries) && summaries.size() == ids.size(),
                "every batch answers");
    }
    return watch.milliseconds();
}

// The newest version of every document rebuilt into no output; milliseconds.
double RebuildFloor(vc::shell::EnginePort& engine, std::int64_t documents)
{
    const std::atomic<bool> no_stop{false};
    Stopwatch watch;
    for (std::int64_t id = documents; id >= 1; --id) {
        bool not_downloaded = false;
        require(engine.reconstruct_version(id, 1, false, std::make_unique<OutputStreamArray>(), nullptr, 0,
                                           &no_stop, not_downloaded),
                "every version rebuilds");
    }
    return watch.milliseconds();
}

// The newest version of every document searched for the word, as the
// search does, a batch of 64 at a time; milliseconds.
double BatchSearchFloor(vc::shell::EnginePort& engine, std::int64_t documents, const std::string& word)
{
    const std::atomic<bool> no_stop{false};
    const std::vector<std::string> terms{word};
    Stopwatch watch;
    for (std::int64_t last = documents; last >= 1; last -= 64) {
        std::vector<vellumcrest_content_search_item> items(
            static_cast<std::size_t>(std::min<std::int64_t>(64, last)));
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i].object_id = last - static_cast<std::int64_t>(i);
            items[i].version_id = 1;
        }
        require(engine.search_versions_content(items, terms, false, &no_stop), "the batch is searched");
        for (const vellumcrest_content_search_item& item : items)
            require(item.result == vellumcrest_content_search_item::outcome::searched,
                    "every version is searched");
    }
    return watch.milliseconds();
}

struct Figures
{
    std::int64_t documents = 0;

    void Ratio(const char* what, double ours_ms, double grep_ms, const char* goal) const
    {
        std::printf("%-44s %9.1f ms %7.1f us/doc | grep %8.1f ms %6.1f us/doc | %5.2fx  (%s)\n", what,
                    ours_ms, PerDocument(ours_ms), grep_ms, PerDocument(grep_ms), ours_ms / grep_ms, goal);
    }
    void Alone(const char* what, double ms) const
    {
        std::printf("%-44s %9.1f ms %7.1f us/doc\n", what, ms, PerDocument(ms));
    }
    void Added(const char* what, const DialogTimes& dialog, double worker_ms) const
    {
        std::printf("%-44s %9.1f ms / worker %9.1f ms: %+5.1f %%  (goal at most +5 %%); its own thread's "
                    "processor time %.1f ms, %.1f %% of the worker\n",
                    what, dialog.ms, worker_ms, (dialog.ms / worker_ms - 1.0) * 100.0, dialog.ui_cpu_ms,
                    dialog.ui_cpu_ms / worker_ms * 100.0);
    }
    double PerDocument(double ms) const { return ms * 1000.0 / static_cast<double>(documents); }
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    vellumcrest_engine_init();
    std::int64_t documents = 20000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--documents") == 0)
            documents = std::max<std::int64_t>(100, std::strtoll(argv[i + 1], nullptr, 10));
    const auto count = static_cast<std::size_t>(documents);
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("bench_document_search_" + std::to_string(getpid()));
    const std::filesystem::path metadata_folder = base / "grep" / "metadata";
    const std::filesystem::path content_folder = base / "grep" / "content";
    std::filesystem::create_directories(metadata_folder);
    std::filesystem::create_directories(content_folder);

    Stopwatch setup;
    LocalDocumentStore store(base.string() + "/");
    store.Write(1, static_cast<std::uint64_t>(documents), [&](std::uint64_t id, DocumentParts& parts) {
        const DocumentTexts texts = TextsOf(id);
        Make(id, texts, parts);
        const std::string file = std::to_string(id) + ".txt";
        WriteFile(metadata_folder / file, texts.MetadataFile());
        WriteFile(content_folder / file, texts.content);
    });
    std::printf(
        "%lld documents (each with two notes, a task and a 4 KiB version stored locally) written to a "
        "local database and as %lld metadata and %lld content files in %.1f s\n",
        static_cast<long long>(documents), static_cast<long long>(documents),
        static_cast<long long>(documents), setup.seconds());

    const Figures figures{documents};
    const DocSearchCriteria metadata_search = MetadataSearch();
    const DocSearchCriteria content_search = ContentSearch();
    const DocSearchCriteria role_search = RoleSearch();
    double later_warm_ms = 0;
    {
        OfflineDocumentSession offline(base.string() + "/");
        vc::shell::EnginePort& engine = offline.client;

        // The first search of the session, then the same again.
        const std::size_t metadata_matches = Grep(kMetadataTerm, metadata_folder.string());
        require(metadata_matches == count / 100 * 5, "grep finds the metadata word in 5 %");
        const double cold_ms = WorkerRun(engine, metadata_search, metadata_matches);
        const double warm_ms = Best([&] { return WorkerRun(engine, metadata_search, metadata_matches); });
        const double grep_metadata_ms = Best([&] {
            Stopwatch watch;
            Grep(kMetadataTerm, metadata_folder.string());
            return watch.milliseconds();
        });
        figures.Ratio("metadata search, first ever (every signature)", cold_ms, grep_metadata_ms,
                      "for reference");
        figures.Ratio("metadata search, warm", warm_ms, grep_metadata_ms, "goal within 10x");

        const std::size_t content_matches = Grep(kContentTerm, content_folder.string());
        require(content_matches == count / 100, "grep finds the content word in 1 %");
        const double content_ms = Best([&] { return WorkerRun(engine, content_search, content_matches); });
        const double grep_content_ms = Best([&] {
            Stopwatch watch;
            Grep(kContentTerm, content_folder.string());
            return watch.milliseconds();
        });
        figures.Ratio("content search (every version rebuilt)", content_ms, grep_content_ms,
                      "goal within 4x");
        // Processor time steadies the figure on a loaded machine; the thread
        // that inflates and matches beside the search is not counted.
        figures.Alone("  its own thread's processor time", Best([&] {
                          const double start = ThreadCpuMilliseconds();
                          WorkerRun(engine, content_search, content_matches);
                          return ThreadCpuMilliseconds() - start;
                      }));

        const double role_ms = Best([&] { return WorkerRun(engine, role_search, count); });
        figures.Alone("user-role search (is manager: a name)", role_ms);

        // Where the time goes.
        const std::uint32_t metadata_mask = vc::documents::search::DocSearchFetchMask(metadata_search);
        figures.Alone("  floor: get_object_info, metadata search's parts",
                      Best([&] { return FetchFloor(engine, documents, metadata_mask); }));
        // The content search decides on the content first: only the version
        // summaries, read a batch at a time, come before it.
        figures.Alone("  floor: version summaries, 64 at a time",
                      Best([&] { return SummariesFloor(engine, documents); }));
        figures.Alone("  floor: reconstruct_version into no output",
                      Best([&] { return RebuildFloor(engine, documents); }));
        figures.Alone("  its processor time", Best([&] {
                          const double start = ThreadCpuMilliseconds();
                          RebuildFloor(engine, documents);
                          return ThreadCpuMilliseconds() - start;
                      }));
        figures.Alone("  floor: search_versions_content, 64 at a time",
                      Best([&] { return BatchSearchFloor(engine, documents, kContentTerm); }));
        figures.Alone("  signature checks (first less warm metadata search)", cold_ms - warm_ms);
        std::printf("  (verified on %u threads)\n", std::max(1u, std::thread::hardware_concurrency()));

        // The worker alone against the worker behind its dialog, alternating.
        double metadata_worker_ms = 1e300;
        DialogTimes metadata_dialog{1e300, 1e300};
        double content_worker_ms = 1e300;
        DialogTimes content_dialog{1e300, 1e300};
        const auto keep_best = [](DialogTimes& best, const DialogTimes& run) {
            best.ms = std::min(best.ms, run.ms);
            best.ui_cpu_ms = std::min(best.ui_cpu_ms, run.ui_cpu_ms);
        };
        for (int round = 0; round < kRounds; ++round) {
            metadata_worker_ms =
                std::min(metadata_worker_ms, WorkerRun(engine, metadata_search, metadata_matches));
            keep_best(metadata_dialog, DialogRun(engine, metadata_search, metadata_matches));
            content_worker_ms =
                std::min(content_worker_ms, WorkerRun(engine, content_search, content_matches));
            keep_best(content_dialog, DialogRun(engine, content_search, content_matches));
        }
        figures.Added("metadata search in its dialog", metadata_dialog, metadata_worker_ms);
        figures.Added("content search in its dialog", content_dialog, content_worker_ms);
        later_warm_ms = warm_ms;
    }
    {
        // A new session over the same database: its records are read from
        // the disk again and nothing is checked yet in memory.
        OfflineDocumentSession offline(base.string() + "/");
        const double first_ms = WorkerRun(offline.client, metadata_search, count / 100 * 5);
        std::printf("%-44s %9.1f ms %7.1f us/doc | %5.2fx the warm search  (goal within 3x)\n",
                    "metadata search, first of a later session", first_ms, figures.PerDocument(first_ms),
                    first_ms / later_warm_ms);
    }
    std::printf("peak memory: %.1f MiB\n", vc::bench::peak_rss_mb());
    std::filesystem::remove_all(base);
    return 0;
}
